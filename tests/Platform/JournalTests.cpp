/*
 * Checks the journal provider two ways: a fake installed through ScopedOverride replaces what
 * journal() returns only while the guard lives, and the real backend runs in a forked child whose
 * private mount namespace places a test socket at journald's address, so the exact datagram it
 * sends can be inspected. The child reports back through a pipe and its exit code, and exit code
 * 77 means the namespace could not be built, which the tests turn into a skip rather than a
 * failure. A last test sends with no listener bound and expects nothing on stderr.
 */
#include "Platform/testing/fake_journal.h"
#include "platform/journal.h"
#include "platform/provider.h"
#include "platform/uuid.h"

#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <sys/stat.h>

using namespace platform;

TEST(Journal, FakeTakesThePlaceOfJournaldForItsScope) {
    // Taken before the override so the test can show that the same object comes back once the
    // guard is destroyed.
    Journal& real = journal();
    {
        platform::testing::FakeJournal fake;
        ScopedOverride<Journal> guard(fake);
        // Compared by address: calls made through the provider must reach this fake and no copy of
        // it.
        EXPECT_EQ(&journal(), &fake);
        journal().send("com.nivaro.test", JournalPriority::error, "[c] m");
        // The fake keeps identifier, priority and message exactly as passed, with no prefix or
        // formatting added.
        EXPECT_EQ(fake.entries(),
                  (std::vector<platform::testing::FakeJournal::Entry>{{"com.nivaro.test", JournalPriority::error, "[c] m"}}));
    }
    // Leaving the inner block destroyed the guard, which must restore the reference taken at the
    // start.
    EXPECT_EQ(&journal(), &real);
}

namespace {

// Runs the real backend in a child with its own mount namespace, where a private tmpfs hides the
// machine's /run/systemd and a datagram socket of ours listens at journald's address. Returns
// the datagram received, or none when the namespace cannot be set up (not root, no privilege).
std::optional<std::string> sendThroughPrivateJournalSocket(std::string_view identifier, JournalPriority priority,
                                                           std::string_view message, bool listen) {
    // result[0] is the parent's read end and result[1] the child's write end; end-of-file on the
    // read end comes when the child exits, which marks the end of the datagram.
    int result[2];
    if (pipe(result) != 0) return std::nullopt;
    pid_t child = fork();
    if (child == 0) {
        ::close(result[0]);
        struct stat st{};
        // Only /run/systemd is covered by the tmpfs when it exists, otherwise all of /run, so the
        // mkdir calls below always work in a fresh, empty directory.
        const char* base = ::stat("/run/systemd", &st) == 0 ? "/run/systemd" : "/run";
        // Making / recursively private first keeps the tmpfs mount from propagating to the host's
        // namespace; if any of the three calls fails, usually for lack of privilege, the child
        // exits 77.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", base, "tmpfs", 0, "mode=0755") != 0)
            _exit(77);
        ::mkdir("/run/systemd", 0755);
        ::mkdir("/run/systemd/journal", 0755);
        int sock = -1;
        // With listen false no socket is bound, so the backend finds nothing at journald's
        // address; the silence test relies on this.
        if (listen) {
            sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, "/run/systemd/journal/socket");
            if (sock < 0 || ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(78);
            // A two-second receive timeout keeps the child from hanging when the backend sends
            // nothing; recv then fails and the child exits 79.
            timeval timeout{2, 0};
            ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        }
        // Called only after the mounts, so the backend reaches journald's socket path inside the
        // private namespace.
        journal().send(identifier, priority, message);
        if (listen) {
            // Static so the 64 KiB buffer does not sit on the child's stack; one recv takes one
            // whole datagram.
            static char datagram[65536];
            ssize_t n = ::recv(sock, datagram, sizeof datagram, 0);
            if (n < 0) _exit(79);
            if (::write(result[1], datagram, static_cast<size_t>(n)) != n) _exit(80);
        }
        _exit(0);
    }
    ::close(result[1]);
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<size_t>(n));
    ::close(result[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only 77 counts as "could not set up"; any other non-zero exit (78 bind, 79 recv, 80 write)
    // fails the test, but the bytes read so far are still returned.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return received;
}

}  // namespace

TEST(Journal, SystemJournalSendsIdentifierPriorityAndMessage) {
    auto datagram = sendThroughPrivateJournalSocket("com.nivaro.hivelo", JournalPriority::error,
                                                    "[kernel] line one\nline two", true);
    if (!datagram) GTEST_SKIP() << "no private mount namespace here";
    // Each field is searched with a line feed before and after it, so a match must be a whole line
    // of its own.
    EXPECT_NE(datagram->find("\nSYSLOG_IDENTIFIER=com.nivaro.hivelo\n"), std::string::npos) << *datagram;
    // error goes out as syslog priority 3, and debug below as 7.
    EXPECT_NE(datagram->find("\nPRIORITY=3\n"), std::string::npos) << *datagram;
    // A message with a line feed travels as "MESSAGE\n", a 64-bit little-endian length, the bytes.
    const std::string text = "[kernel] line one\nline two";
    std::string binary = "MESSAGE\n";
    // The length byte here is 26, the size of the text; followed by seven zero bytes it forms the
    // 64-bit little-endian length, which holds only because the text is shorter than 256 bytes.
    binary.push_back(static_cast<char>(text.size()));
    binary.append(7, '\0');
    binary += text + "\n";
    EXPECT_NE(datagram->find(binary), std::string::npos) << *datagram;

    // A message without a line feed is expected in the plain KEY=value form instead.
    auto debug = sendThroughPrivateJournalSocket("com.nivaro.x", JournalPriority::debug, "plain", true);
    ASSERT_TRUE(debug);
    EXPECT_NE(debug->find("MESSAGE=plain\n"), std::string::npos) << *debug;
    EXPECT_NE(debug->find("\nPRIORITY=7\n"), std::string::npos) << *debug;
}

TEST(Journal, SystemJournalIsSilentWithoutJournald) {
    ::testing::internal::CaptureStderr();
    auto none = sendThroughPrivateJournalSocket("com.nivaro.hivelo", JournalPriority::info, "m", false);
    // Capture starts before the fork, so the child inherits the redirected stderr and anything the
    // backend prints in it is caught as well.
    std::string err = ::testing::internal::GetCapturedStderr();
    if (!none) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(err, "");
}
