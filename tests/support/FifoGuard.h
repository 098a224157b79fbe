#pragma once
// Runs a read that a FIFO could block, on a thread of its own, so that a reader that waits on a
// FIFO fails its test instead of hanging the suite: once the deadline has passed, every FIFO
// given is opened for writing and closed again, which releases an open() or read() waiting on
// it, until the reader returns.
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

}  // namespace fifo_guard
