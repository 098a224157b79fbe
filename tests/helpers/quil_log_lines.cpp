// Logs numbered lines through QuilAppLogger, for tests of several processes sharing one log file.
// Usage: quil_log_lines <directory> <app name> <count> <max file bytes> <max rotated files> <tag>
// Waits for end of input on stdin first, so a test can start several of them at the same moment.
#include "Platform/testing/fake_journal.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "platform/provider.h"

#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fputs("usage: quil_log_lines <directory> <app name> <count> <max file bytes> <max rotated files> <tag>\n",
                   stderr);
        return 2;
    }
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }

    // Keep the test's lines out of the machine's journal.
    platform::testing::FakeJournal journal;
    platform::ScopedOverride<platform::Journal> journalOverride(journal);

    quil::QuilAppLogger logger(argv[2], std::filesystem::path(argv[1]), std::strtoull(argv[4], nullptr, 10),
                               std::atoi(argv[5]), [] { return quil::QuilAppVersion{"1.0.0", "100"}; });
    const long count = std::atol(argv[3]);
    const std::string tag = argv[6];
    for (long i = 0; i < count; ++i) logger.info(fmt::format("{} {}", tag, i), "concurrency");
    return 0;
}
