#include "Platform/src/linux/app_activation.h"

#include "Platform/src/linux/watch_thread.h"
#include "platform/processes.h"
#include "platform/provider.h"
#include "platform/running_apps.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>  // xcb_poll_for_reply

namespace platform {
namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// One connection attempt. xcb_connect waits for the server's greeting without a limit, so it
// runs on a detached thread; the watch waits for it beside its stop signal, and when the
// watch gives up first the attempt closes its own connection.
struct PendingConnect {
    std::mutex mutex;
    bool abandoned = false;
    xcb_connection_t* connection = nullptr;
    int screen = 0;
    int doneFd = -1;  // eventfd, readable once the attempt has finished

    ~PendingConnect() {
        if (connection) xcb_disconnect(connection);
        if (doneFd >= 0) ::close(doneFd);
    }
};

// Waits for one of the descriptors; false when the stop was requested or polling failed.
bool waitReadable(int fd, const detail::StopSignal& stop) {
    for (;;) {
        pollfd fds[2] = {{stop.fd(), POLLIN, 0}, {fd, POLLIN, 0}};
        int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || stop.requested() || fds[0].revents != 0) return false;
        if (fds[1].revents != 0) return true;
    }
}

class X11Session {
public:
    X11Session(xcb_connection_t* connection, int screen) : c_(connection), screenNumber_(screen) {}
    ~X11Session() { xcb_disconnect(c_); }
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    // Finds the root, the atoms, and asks for the root's property changes.
    bool prepare(const detail::StopSignal& stop) {
        if (xcb_connection_has_error(c_)) return false;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int n = screenNumber_; it.rem && n > 0; --n) xcb_screen_next(&it);
        if (!it.rem) return false;
        root_ = it.data->root;
        const char* names[] = {"_NET_ACTIVE_WINDOW", "_NET_WM_PID"};
        xcb_atom_t* atoms[] = {&activeWindow_, &wmPid_};
        for (int i = 0; i < 2; ++i) {
            auto cookie = xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
            std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(
                static_cast<xcb_intern_atom_reply_t*>(await(cookie.sequence, stop)));
            if (!reply) return false;
            *atoms[i] = reply->atom;
        }
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
        return !xcb_connection_has_error(c_);
    }

    // Runs until the stop or a broken connection, calling `onPid` with the owner of each new
    // active window.
    void run(const detail::StopSignal& stop, const std::function<void(std::int32_t)>& onPid) {
        std::optional<std::int32_t> last;
        for (;;) {
            bool changed = false;
            while (auto* event = xcb_poll_for_event(c_)) {
                std::unique_ptr<xcb_generic_event_t, FreeDeleter> owned(event);
                if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
                auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (notify->window == root_ && notify->atom == activeWindow_) changed = true;
            }
            if (xcb_connection_has_error(c_) || stop.requested()) return;
            if (changed) {
                // Several changes in one batch name one application: the latest.
                auto pid = activePid(stop);
                if (stop.requested() || xcb_connection_has_error(c_)) return;
                if (pid && pid != last && !stop.requested()) onPid(*pid);
                last = pid;
                continue;  // the replies may have brought more events
            }
            if (!waitReadable(xcb_get_file_descriptor(c_), stop)) return;
        }
    }

private:
    // The reply, or none on an X error, a broken connection or the stop.
    void* await(unsigned int sequence, const detail::StopSignal& stop) {
        xcb_flush(c_);
        for (;;) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (xcb_poll_for_reply(c_, sequence, &reply, &error)) {
                std::free(error);
                return reply;
            }
            if (xcb_connection_has_error(c_)) return nullptr;
            if (!waitReadable(xcb_get_file_descriptor(c_), stop)) return nullptr;
        }
    }

    std::optional<std::uint32_t> property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                            const detail::StopSignal& stop) {
        auto cookie = xcb_get_property(c_, 0, window, property, type, 0, 1);
        std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> reply(
            static_cast<xcb_get_property_reply_t*>(await(cookie.sequence, stop)));
        if (!reply || reply->type != type || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
            return std::nullopt;
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    }

    // The owner of the active window; none for no window, or one without _NET_WM_PID.
    std::optional<std::int32_t> activePid(const detail::StopSignal& stop) {
        auto window = property32(root_, activeWindow_, XCB_ATOM_WINDOW, stop);
        if (!window || *window == 0) return std::nullopt;
        auto pid = property32(*window, wmPid_, XCB_ATOM_CARDINAL, stop);
        if (!pid || *pid < 2 || *pid > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
            return std::nullopt;
        return static_cast<std::int32_t>(*pid);
    }

    xcb_connection_t* c_;
    int screenNumber_;
    xcb_window_t root_ = 0;
    xcb_atom_t activeWindow_ = 0, wmPid_ = 0;
};

void runWatch(const std::string& display, const std::function<void(const ApplicationActivation&)>& onActivated,
              const detail::StopSignal& stop) {
    auto attempt = std::make_shared<PendingConnect>();
    attempt->doneFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (attempt->doneFd < 0) return;
    std::thread([attempt, display] {
        int screen = 0;
        xcb_connection_t* c = xcb_connect(display.c_str(), &screen);
        std::lock_guard lock(attempt->mutex);
        if (attempt->abandoned) {
            xcb_disconnect(c);
        } else {
            attempt->connection = c;
            attempt->screen = screen;
        }
        std::uint64_t one = 1;
        while (::write(attempt->doneFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }).detach();

    const bool finished = waitReadable(attempt->doneFd, stop);
    std::unique_ptr<X11Session> session;
    {
        std::lock_guard lock(attempt->mutex);
        if (!finished) {
            attempt->abandoned = true;
            return;
        }
        session = std::make_unique<X11Session>(attempt->connection, attempt->screen);
        attempt->connection = nullptr;
    }
    if (!session->prepare(stop)) return;
    session->run(stop, [&](std::int32_t pid) { onActivated(describeActivatedProcess(pid)); });
}

class X11ActivationWatch : public ActivationWatch {
public:
    X11ActivationWatch(std::string display, std::function<void(const ApplicationActivation&)> onActivated)
        : thread_([display = std::move(display), onActivated = std::move(onActivated)](const detail::StopSignal& stop) {
              runWatch(display, onActivated, stop);
          }) {}
    ~X11ActivationWatch() override { stop(); }
    void stop() override { thread_.stop(); }

private:
    detail::WatchThread thread_;
};

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

}  // namespace

ApplicationActivation describeActivatedProcess(std::int32_t pid) {
    ApplicationActivation activation;
    activation.pid = pid;
    RunningApplications& apps = runningApplications();
    const auto list = apps.list();
    const RunningApplication* match = nullptr;
    for (const auto& app : list)
        if (app.pid == pid) match = &app;
    if (!match) {
        // A helper process of an application unit: the unit names the application.
        if (auto scope = apps.applicationScope(pid))
            for (const auto& app : list)
                if (!app.scopeUnit.empty() && app.scopeUnit == *scope) match = &app;
    }
    if (match) {
        activation.desktopId = match->bundleIdentifier;
        if (!match->localizedName.empty()) activation.name = match->localizedName;
    }
    if (!activation.name) {
        std::string name = processes().name(pid);
        if (!name.empty()) activation.name = std::move(name);
    }
    return activation;
}

std::unique_ptr<ActivationWatch> X11ApplicationActivations::watch(
    std::function<void(const ApplicationActivation&)> onActivated, std::string* whyNot) {
    auto fail = [whyNot](std::string why) -> std::unique_ptr<ActivationWatch> {
        if (whyNot) *whyNot = std::move(why);
        return nullptr;
    };
    std::optional<std::string> display = options_.display;
    if (!display) {
        // Under Wayland the X root only sees X clients; the session's own focus is not there.
        if (environment("WAYLAND_DISPLAY") || environment("XDG_SESSION_TYPE") == "wayland")
            return fail("Wayland session: no activation events");
        display = environment("DISPLAY");
    }
    if (!display || display->empty()) return fail("no X11 display");
    try {
        return std::make_unique<X11ActivationWatch>(*display, std::move(onActivated));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

ApplicationActivations& applicationActivations() {
    static X11ApplicationActivations real;
    return provide<ApplicationActivations>(real);
}

}  // namespace platform
