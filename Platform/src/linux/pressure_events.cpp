/*
 * Watches memory pressure on a background thread and reports changes of a coarse event level to a
 * callback. The thread waits on the stop signal's descriptor and, when the kernel accepts one, a
 * PSI trigger, waking at least once per poll interval. Each wake reads the pressure level, maps it
 * through pressureEventForLevel, and calls back only when the result differs from the last one.
 * The last value starts as Normal, so the first callback comes only when pressure first maps to
 * something else.
 */
#include "Platform/src/linux/pressure_events.h"

#include "Platform/src/linux/watch_thread.h"
#include "platform/kernel_memory.h"
#include "platform/provider.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

// Opens the PSI file and installs the trigger; -1 when the kernel refuses (no PSI, too old,
// or no permission).
int openTrigger(const std::filesystem::path& psiFile, const std::string& trigger) {
    int fd = ::open(psiFile.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // The kernel wants the terminating NUL with the text.
    if (::write(fd, trigger.c_str(), trigger.size() + 1) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class LinuxPressureStream : public PressureEventStream {
public:
    LinuxPressureStream(LinuxPressureEvents::Options options, std::function<void(unsigned)> onEvent)
        : thread_([options = std::move(options), onEvent = std::move(onEvent)](const detail::StopSignal& stop) {
              run(options, onEvent, stop);
          }) {}
    ~LinuxPressureStream() override { stop(); }
    void stop() override { thread_.stop(); }

private:
    static void run(const LinuxPressureEvents::Options& options, const std::function<void(unsigned)>& onEvent,
                    const detail::StopSignal& stop) {
        int trigger = openTrigger(options.psiFile, options.trigger);
        unsigned last = kPressureEventNormal;
        // A zero or negative interval is clamped to 1 ms, since poll would return at once on 0 and
        // wait forever on a negative value.
        int timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(options.pollInterval.count(), 1));
        while (!stop.requested()) {
            pollfd fds[2] = {{stop.fd(), POLLIN, 0}, {trigger, POLLPRI, 0}};
            // Without a trigger, only the stop descriptor is polled, so each wait ends on the
            // timeout or on stop.
            int n = ::poll(fds, trigger >= 0 ? 2 : 1, timeout);
            // An interrupted poll still goes on to read the level; any other poll failure ends the
            // thread.
            if (n < 0 && errno != EINTR) break;
            // Stop is checked before any reading, so a stop that arrives during the wait gets no
            // final callback.
            if (stop.requested() || fds[0].revents != 0) break;
            if (trigger >= 0 && (fds[1].revents & (POLLERR | POLLNVAL)) != 0) {
                // The trigger is gone (the cgroup or PSI went away); go on with the poll alone.
                ::close(trigger);
                trigger = -1;
            }
            // A fired trigger or the poll's time: read the level either way.
            unsigned events = pressureEventForLevel(options.readLevel ? options.readLevel() : kernel().pressureLevel());
            // Only changes are reported: levels 2 and then 3 both map to Warning, so the second
            // reading calls nothing.
            if (events == last) continue;
            last = events;
            // Stop is checked again because it may have been requested while the level was being
            // read.
            if (!stop.requested()) onEvent(events);
        }
        if (trigger >= 0) ::close(trigger);
    }

    detail::WatchThread thread_;
};

}  // namespace

// Above 3 is Critical, 2 or 3 is Warning, and everything else, including 0, 1 and negative levels,
// is Normal. For example, 4 gives Critical.
unsigned pressureEventForLevel(int level) {
    if (level > 3) return kPressureEventCritical;
    if (level == 2 || level == 3) return kPressureEventWarning;
    return kPressureEventNormal;
}

LinuxPressureEvents::LinuxPressureEvents(Options options) : options_(std::move(options)) {}

std::unique_ptr<PressureEventStream> LinuxPressureEvents::start(std::function<void(unsigned events)> onEvent) {
    try {
        // Any std::exception thrown while building the stream makes start return nullptr instead
        // of passing the exception on.
        return std::make_unique<LinuxPressureStream>(options_, std::move(onEvent));
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool LinuxPressureEvents::kernelTriggerAvailable(const std::filesystem::path& psiFile, const std::string& trigger) {
    // The trigger is installed for real and dropped at once by closing the descriptor.
    int fd = openTrigger(psiFile, trigger);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

PressureEvents& pressureEvents() {
    static LinuxPressureEvents real;
    return provide<PressureEvents>(real);
}

}  // namespace platform
