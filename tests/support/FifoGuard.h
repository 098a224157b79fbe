#pragma once
// Runs a read that a FIFO could block, on a thread of its own, so that a reader that waits on a
// FIFO fails its test instead of hanging the suite: once the deadline has passed, every FIFO
// given is opened for writing and closed again, which releases an open() or read() waiting on
// it, until the reader returns.
#include "Platform/testing/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fifo_guard {

// Makes a FIFO at `file` (its folder too); throws when that fails.
inline void makeFifo(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    if (::mkfifo(file.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + file.string());
}

// True when `read` returned within `deadline`. An exception from `read` is passed on once the
// thread has ended.
inline bool returnsWithin(const std::function<void()>& read, const std::vector<std::filesystem::path>& fifos,
                          std::chrono::milliseconds deadline = std::chrono::seconds(5)) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread reader([&] {
        try {
            read();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    const bool inTime = finished.wait_for(deadline) == std::future_status::ready;
    while (finished.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        for (const auto& fifo : fifos) {
            // Fails with ENXIO while nobody waits on it; the next round tries again.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
    }
    reader.join();
    finished.get();
    return inTime;
}

// A file that a user or another program can place, and the real reader of it.
struct UserPlacedFile {
    const char* what;
    std::function<std::filesystem::path(const platform::testing::ScopedHome&)> where;  // the file the reader opens
    std::string content;                                                               // a usable file's content
    // Calls the real reader on the file at `where`: true when it got the content.
    std::function<bool(const platform::testing::ScopedHome&, const std::filesystem::path&)> reads;
    bool followsLinks = false;  // kernel files and the positional reader must follow links
    // Files the reader needs beside the one under test.
    std::function<void(const platform::testing::ScopedHome&)> prepare = {};
};

// Each file, in a home of its own: read when regular; a FIFO refused at once; a link to a usable
// file refused (or read, where the reader must follow links) and its target left as it was.
inline void expectFifoAndLinkRefused(const std::vector<UserPlacedFile>& files) {
    namespace fs = std::filesystem;
    using platform::testing::ScopedHome;
    for (const UserPlacedFile& file : files) {
        SCOPED_TRACE(file.what);
        auto placed = [&](const ScopedHome& home) {
            if (file.prepare) file.prepare(home);
            return file.where(home);
        };
        {
            SCOPED_TRACE("a regular file");
            ScopedHome home;
            const fs::path path = placed(home);
            platform::testing::writeTextFile(path, file.content);
            EXPECT_TRUE(file.reads(home, path)) << "the reader does not read this file at all";
        }
        {
            SCOPED_TRACE("a FIFO");
            ScopedHome home;
            const fs::path path = placed(home);
            makeFifo(path);
            bool got = true;
            EXPECT_TRUE(returnsWithin([&] { got = file.reads(home, path); }, {path})) << "waited on the FIFO";
            EXPECT_FALSE(got);
        }
        {
            SCOPED_TRACE("a symbolic link to a usable file");
            ScopedHome home;
            const fs::path path = placed(home);
            const fs::path target = home.path() / "elsewhere" / path.filename();
            platform::testing::writeTextFile(target, file.content);
            fs::create_directories(path.parent_path());
            fs::create_symlink(target, path);
            bool got = !file.followsLinks;
            EXPECT_TRUE(returnsWithin([&] { got = file.reads(home, path); }, {}));
            EXPECT_EQ(got, file.followsLinks);
            EXPECT_EQ(platform::testing::readTextFile(target), file.content) << "the link's target was changed";
        }
    }
}

}  // namespace fifo_guard
