#include "platform/loopback_listener.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace platform::loopback {

namespace {

// Maps each step to the system call it stands for, for SocketError's text; the trailing return
// covers a value outside the enumerators.
std::string_view stepName(SocketError::Step step) {
    switch (step) {
        case SocketError::Step::open: return "socket";
        case SocketError::Step::bind: return "bind";
        case SocketError::Step::listen: return "listen";
        case SocketError::Step::address: return "getsockname";
        case SocketError::Step::poll: return "poll";
        case SocketError::Step::accept: return "accept";
    }
    return "socket";
}

// Milliseconds until `deadline` for poll, rounded up so a wait never ends just before it; 0
// once it has passed.
int millisecondsUntil(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    // Example: 1.2 ms left rounds up to 2, so poll cannot report a timeout a fraction of a
    // millisecond before the deadline.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // Clamps to INT_MAX because poll takes an int; a very distant deadline waits that long instead
    // of overflowing.
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// Closes only a valid descriptor and always resets it to -1, so close() followed by the destructor
// closes nothing a second time.
void closeQuietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The pipe end reports input, an error or a hang-up.
bool pipeFired(const pollfd& entry) { return (entry.revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) != 0; }

}  // namespace

// Builds the message once, e.g. the bind step with errno 13 gives "bind failed (errno 13)".
SocketError::SocketError(Step step, int errorNumber)
    : step_(step), errorNumber_(errorNumber),
      text_(std::string(stepName(step)) + " failed (errno " + std::to_string(errorNumber) + ")") {}

// --- Cancel signal ---------------------------------------------------------------------------------

CancelSignal::CancelSignal() {
    int ends[2];
    // The ends are non-blocking so cancel() never blocks on a full pipe, and close-on-exec keeps
    // them out of child processes. If pipe2 fails the descriptors are left untouched; when
    // readEnd() is negative, the waits poll the socket alone and see a cancel only through
    // cancelled() after poll returns.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        readFD_ = ends[0];
        writeFD_ = ends[1];
    }
}

CancelSignal::~CancelSignal() { close(); }

void CancelSignal::cancel() {
    std::lock_guard lock(mutex_);
    // The flag is set before the byte is written, so a waiter woken by the byte finds cancelled()
    // true. Nothing here reads the byte back, so the read end stays readable and every later wait
    // on it returns at once.
    cancelled_ = true;
    if (writeFD_ >= 0) {
        const char byte = 1;
        // A full pipe already wakes every waiter.
        [[maybe_unused]] const ssize_t written = ::write(writeFD_, &byte, 1);
    }
}

bool CancelSignal::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void CancelSignal::close() {
    // Takes the mutex like the accessors, so the descriptor fields are never read and reset at the
    // same moment.
    std::lock_guard lock(mutex_);
    closeQuietly(readFD_);
    closeQuietly(writeFD_);
}

bool CancelSignal::hasPipe() const {
    std::lock_guard lock(mutex_);
    return readFD_ >= 0;
}

int CancelSignal::readEnd() const {
    std::lock_guard lock(mutex_);
    return readFD_;
}

// --- Connection ------------------------------------------------------------------------------------

Connection::~Connection() { close(); }

// Takes over the descriptor and leaves -1 in the source, whose destructor then closes nothing.
Connection::Connection(Connection&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    // Self-assignment is skipped because closing first would destroy the descriptor being kept.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void Connection::close() { closeQuietly(fd_); }

Connection::ReadResult Connection::readSome(std::size_t maxBytes, Clock::time_point deadline,
                                            const CancelSignal* cancel) {
    // A closed connection or a zero-byte request fails at once instead of polling.
    if (fd_ < 0 || maxBytes == 0) return {ReadStatus::failed, {}};
    while (true) {
        // Checked on every pass, so a cancel that arrives during a retry also ends the loop.
        if (cancel && cancel->cancelled()) return {ReadStatus::cancelled, {}};
        // The second slot stays -1, which poll ignores, unless a cancel pipe exists; count then
        // grows to cover it.
        pollfd entries[2] = {{fd_, POLLIN, 0}, {-1, POLLIN, 0}};
        nfds_t count = 1;
        if (cancel) {
            if (int pipe = cancel->readEnd(); pipe >= 0) {
                entries[1].fd = pipe;
                count = 2;
            }
        }
        // A deadline already past gives a timeout of 0, so poll reports only what is ready now.
        const int ready = ::poll(entries, count, millisecondsUntil(deadline));
        if (ready < 0) {
            // An interrupted poll retries with whatever time is now left until the deadline.
            if (errno == EINTR) continue;
            return {ReadStatus::failed, {}};
        }
        // Cancellation is checked before the socket's readiness, so it wins even when data is
        // waiting.
        if (count == 2 && pipeFired(entries[1])) return {ReadStatus::cancelled, {}};
        if (cancel && cancel->cancelled()) return {ReadStatus::cancelled, {}};
        if (ready == 0) return {ReadStatus::timedOut, {}};
        // Reads into a buffer sized to maxBytes and then shrinks it to what arrived, e.g. maxBytes
        // 4096 with 10 bytes received returns a 10-byte string.
        std::string bytes(maxBytes, '\0');
        const ssize_t n = ::recv(fd_, bytes.data(), maxBytes, MSG_DONTWAIT);
        if (n > 0) {
            bytes.resize(static_cast<std::size_t>(n));
            return {ReadStatus::data, std::move(bytes)};
        }
        // recv returning 0 means the peer has shut down its sending side.
        if (n == 0) return {ReadStatus::closed, {}};
        // A spurious readiness or an interrupted recv goes back to polling instead of failing.
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return {ReadStatus::failed, {}};
    }
}

// Sends until every byte is out, waiting for room only when the socket would block. MSG_NOSIGNAL
// turns a closed peer into an EPIPE failure instead of a SIGPIPE. It returns false on any failure
// or when the deadline passes with bytes unsent, and part of the data may already have gone out.
bool Connection::writeAll(std::string_view bytes, Clock::time_point deadline) {
    if (fd_ < 0) return false;
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        pollfd entry{fd_, POLLOUT, 0};
        const int timeout = millisecondsUntil(deadline);
        // A deadline already past fails here instead of polling with 0 and looping back into send.
        if (timeout == 0) return false;
        const int ready = ::poll(&entry, 1, timeout);
        // EINTR from poll falls through to another send attempt.
        if (ready < 0 && errno != EINTR) return false;
        if (ready == 0) return false;
    }
    return true;
}

// --- Listener --------------------------------------------------------------------------------------

Listener Listener::bindEphemeral(int backlog) {
    Listener listener;
    // The listening socket is non-blocking, so accept4 cannot hang when a client that made poll
    // ready has gone by the time it is accepted.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) throw SocketError(SocketError::Step::open, errno);
    listener.fd_ = fd;  // closed by the listener's destructor on every failure below
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for a free ephemeral port, which getsockname reads back below.
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw SocketError(SocketError::Step::bind, errno);
    if (::listen(fd, backlog) != 0) throw SocketError(SocketError::Step::listen, errno);

    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        throw SocketError(SocketError::Step::address, errno);
    listener.port_ = ntohs(bound.sin_port);
    // A port of 0 would give callers nothing to connect to, so it is reported as an address
    // failure with EADDRNOTAVAIL.
    if (listener.port_ == 0) throw SocketError(SocketError::Step::address, EADDRNOTAVAIL);
    return listener;
}

Listener::~Listener() { close(); }

// A moved-from listener is left with -1 and port 0.
Listener::Listener(Listener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(std::exchange(other.port_, 0)) {}

Listener& Listener::operator=(Listener&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        port_ = std::exchange(other.port_, 0);
    }
    return *this;
}

void Listener::close() { closeQuietly(fd_); }

// Waits one pollTimeout for a client or a cancel. idle means there is nothing to hand out this
// round, so callers loop. Unlike readSome, an interrupted poll returns idle instead of retrying.
Listener::AcceptResult Listener::acceptOne(std::chrono::milliseconds pollTimeout, const CancelSignal& cancel) {
    if (fd_ < 0) throw SocketError(SocketError::Step::poll, EBADF);
    pollfd entries[2] = {{fd_, POLLIN, 0}, {-1, POLLIN, 0}};
    nfds_t count = 1;
    if (int pipe = cancel.readEnd(); pipe >= 0) {
        entries[1].fd = pipe;
        count = 2;
    }
    // Clamps to 0..INT_MAX: a negative value would make poll wait forever, and a huge one would
    // overflow the int.
    const auto timeout = std::clamp<std::chrono::milliseconds::rep>(pollTimeout.count(), 0, INT_MAX);
    const int ready = ::poll(entries, count, static_cast<int>(timeout));
    if (ready < 0) {
        if (errno == EINTR) return {WaitStatus::idle, {}};
        throw SocketError(SocketError::Step::poll, errno);
    }
    // The flag is checked as well, so a cancel still ends the wait when there is no pipe to wake
    // poll.
    if (cancel.cancelled() || (count == 2 && pipeFired(entries[1]))) return {WaitStatus::cancelled, {}};
    // An error or hang-up on the listening socket without POLLIN also reads as idle.
    if (ready == 0 || (entries[0].revents & POLLIN) == 0) return {WaitStatus::idle, {}};

    // The accepted socket is non-blocking and close-on-exec, as readSome and writeAll expect.
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) {
        // A client that reset before it was accepted is no failure of the listener.
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED)
            return {WaitStatus::idle, {}};
        throw SocketError(SocketError::Step::accept, errno);
    }
    return {WaitStatus::connection, Connection(client)};
}

}  // namespace platform::loopback
