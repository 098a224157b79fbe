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

// How a reader treats a symbolic link at its file's name.
enum class Links {
    refused,   // the program's own state: a link there is not its own
    followed,  // files users and installers place, kernel files: read at the end of the link
};

// A file that a user or another program can place, and the real reader of it.
struct UserPlacedFile {
    const char* what;
    std::function<std::filesystem::path(const platform::testing::ScopedHome&)> where;  // the file the reader opens
    std::string content;                                                               // a usable file's content
    // Calls the real reader on the file at `where`: true when it got the content.
    std::function<bool(const platform::testing::ScopedHome&, const std::filesystem::path&)> reads;
    Links links = Links::refused;
    // Files the reader needs beside the one under test.
    std::function<void(const platform::testing::ScopedHome&)> prepare = {};
    // For a reader that also writes: whether the file at the end of a followed link holds what it
    // wrote. Unset: the file at the end of the link must be left as it was.
    std::function<bool(const std::string& written)> wroteThrough = {};
};

// Each file, in a home of its own: read when regular; a FIFO refused at once; a link to a usable
// file followed or refused as the reader must, the link left in place and the file it leads to
// changed only by a reader that writes through it; a link to a FIFO or to a folder refused at
// once.
inline void expectOnlyRegularFilesRead(const std::vector<UserPlacedFile>& files) {
    namespace fs = std::filesystem;
    using platform::testing::ScopedHome;
    for (const UserPlacedFile& file : files) {
        SCOPED_TRACE(file.what);
        auto placed = [&](const ScopedHome& home) {
            if (file.prepare) file.prepare(home);
            return file.where(home);
        };
        auto linked = [&](const ScopedHome& home, const fs::path& target) {
            const fs::path path = placed(home);
            fs::create_directories(path.parent_path());
            fs::create_symlink(target, path);
            return path;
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
            const bool follows = file.links == Links::followed;
            bool got = !follows;
            EXPECT_TRUE(returnsWithin([&] { got = file.reads(home, path); }, {}));
            EXPECT_EQ(got, follows) << (follows ? "the link was not followed" : "the link was followed");
            const bool stillTheLink = fs::is_symlink(fs::symlink_status(path)) && fs::read_symlink(path) == target;
            if (follows) {
                EXPECT_TRUE(stillTheLink) << "the link itself was replaced";
            }
            const std::string now = platform::testing::readTextFile(target);
            if (follows && file.wroteThrough) {
                EXPECT_TRUE(file.wroteThrough(now)) << "not written through the link: " << now;
            } else {
                EXPECT_EQ(now, file.content) << "the link's target was changed";
            }
        }
        {
            SCOPED_TRACE("a symbolic link to a FIFO");
            ScopedHome home;
            const fs::path fifo = home.path() / "elsewhere" / "fifo";
            makeFifo(fifo);
            const fs::path path = linked(home, fifo);
            bool got = true;
            EXPECT_TRUE(returnsWithin([&] { got = file.reads(home, path); }, {fifo})) << "waited on the FIFO";
            EXPECT_FALSE(got);
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo))) << "the FIFO was replaced";
        }
        {
            SCOPED_TRACE("a symbolic link to a folder");
            ScopedHome home;
            const fs::path folder = home.path() / "elsewhere" / "folder";
            fs::create_directories(folder);
            const fs::path path = linked(home, folder);
            bool got = true;
            EXPECT_TRUE(returnsWithin([&] { got = file.reads(home, path); }, {}));
            EXPECT_FALSE(got);
            EXPECT_TRUE(fs::is_empty(folder)) << "something was put in the folder";
        }
    }
}

}  // namespace fifo_guard
