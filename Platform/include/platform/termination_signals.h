#pragma once
// The requests to end this program that arrive as signals: SIGTERM (the session's logout, a
// service manager, kill), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went away). A
// program that must clean up before it ends takes them here instead of dying at once: the
// handler only wakes the watch, and the watch's own thread tells the program, which then ends
// through its normal path. While no watch runs the signals keep their default action.
#include <functional>
#include <memory>
#include <string>

namespace platform {

class TerminationSignalWatch {
public:
    // Restores the default actions and joins the thread.
    virtual ~TerminationSignalWatch() = default;
};

// Calls `onRequest` with the signal's number on a thread of the watch's own, once per signal
// received. One watch per process; none when one already runs or the watch cannot start
// (`whyNot` then says why).
std::unique_ptr<TerminationSignalWatch> watchTerminationSignals(std::function<void(int signalNumber)> onRequest,
                                                                std::string* whyNot = nullptr);

}  // namespace platform
