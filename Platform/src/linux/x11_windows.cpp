#include "Platform/src/linux/x11_windows.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <dlfcn.h>
#include <cstring>
#include <limits>
#include <mutex>
#include <poll.h>
#include <string_view>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>  // xcb_poll_for_reply

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// libxcb is opened on first use, not linked: a program that never asks for windows (the
// command-line tool) does not pay for loading it and the libraries it pulls in. The headers
// give only the types.
struct Xcb {
    decltype(&::xcb_connect) connect;
    decltype(&::xcb_disconnect) disconnect;
    decltype(&::xcb_connection_has_error) connection_has_error;
    decltype(&::xcb_get_file_descriptor) get_file_descriptor;
    decltype(&::xcb_get_setup) get_setup;
    decltype(&::xcb_setup_roots_iterator) setup_roots_iterator;
    decltype(&::xcb_screen_next) screen_next;
    decltype(&::xcb_intern_atom) intern_atom;
    decltype(&::xcb_get_property) get_property;
    decltype(&::xcb_get_property_value) get_property_value;
    decltype(&::xcb_get_property_value_length) get_property_value_length;
    decltype(&::xcb_flush) flush;
    decltype(&::xcb_poll_for_reply) poll_for_reply;
};

template <typename F>
bool resolve(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
}

// The library's entry points, or null when it is not installed (then there are no windows).
// Opened once per process and never closed: connections may outlive any one caller.
const Xcb* xcb() {
    static const Xcb* const api = []() -> const Xcb* {
        void* library = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static Xcb table;
        bool ok = resolve(library, "xcb_connect", table.connect) &&
                  resolve(library, "xcb_disconnect", table.disconnect) &&
                  resolve(library, "xcb_connection_has_error", table.connection_has_error) &&
                  resolve(library, "xcb_get_file_descriptor", table.get_file_descriptor) &&
                  resolve(library, "xcb_get_setup", table.get_setup) &&
                  resolve(library, "xcb_setup_roots_iterator", table.setup_roots_iterator) &&
                  resolve(library, "xcb_screen_next", table.screen_next) &&
                  resolve(library, "xcb_intern_atom", table.intern_atom) &&
                  resolve(library, "xcb_get_property", table.get_property) &&
                  resolve(library, "xcb_get_property_value", table.get_property_value) &&
                  resolve(library, "xcb_get_property_value_length", table.get_property_value_length) &&
                  resolve(library, "xcb_flush", table.flush) &&
                  resolve(library, "xcb_poll_for_reply", table.poll_for_reply);
        return ok ? &table : nullptr;
    }();
    return api;
}

// Requests are pipelined; this keeps them well inside the socket buffer so sending never
// blocks on a server that has stopped reading.
constexpr std::uint32_t kMaxClientWindows = 1024;
// Windows asked about at once when each costs several requests.
constexpr std::size_t kWindowsPerBatch = 256;
// Longest property values read, in 32-bit units: an id, a desktop file's path, WM_CLASS.
constexpr std::uint32_t kApplicationIDLength = 64, kDesktopFileLength = 256, kWMClassLength = 128;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, FreeDeleter>;

// One connection attempt. xcb_connect waits for the server's greeting without a limit, so it
// runs on its own thread; whoever gives up on it leaves it to close its connection itself.
struct PendingConnect {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    xcb_connection_t* connection = nullptr;
    int screen = 0;
};

// The reply to `sequence`, or none on an X error (a window gone meanwhile), a broken
// connection or the deadline; `failed` tells the last two apart from an X error.
void* waitForReply(xcb_connection_t* c, unsigned int sequence, Clock::time_point deadline, bool& failed) {
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb()->poll_for_reply(c, sequence, &reply, &error)) {
            std::free(error);
            return reply;
        }
        if (xcb()->connection_has_error(c)) break;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{xcb()->get_file_descriptor(c), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max())));
    }
    failed = true;
    return nullptr;
}

// The 32-bit values of a property of the given type; empty for any other type or format.
std::vector<std::uint32_t> values32(const PropertyReply& reply, xcb_atom_t type) {
    if (!reply || reply->type != type || reply->format != 32) return {};
    auto* data = static_cast<const std::uint32_t*>(xcb()->get_property_value(reply.get()));
    int count = xcb()->get_property_value_length(reply.get()) / 4;
    return std::vector<std::uint32_t>(data, data + std::max(count, 0));
}

// The text of an 8-bit STRING or UTF8_STRING property up to its first NUL, and WM_CLASS's second
// text after it; nothing for another type or a value longer than was asked for.
std::pair<std::string, std::string> texts(const PropertyReply& reply, xcb_atom_t utf8) {
    if (!reply || reply->format != 8 || reply->bytes_after != 0 ||
        (reply->type != XCB_ATOM_STRING && (utf8 == XCB_ATOM_NONE || reply->type != utf8)))
        return {};
    const auto* data = static_cast<const char*>(xcb()->get_property_value(reply.get()));
    const std::string_view value(data, static_cast<std::size_t>(std::max(xcb()->get_property_value_length(reply.get()), 0)));
    const auto end = value.find('\0');
    if (end == std::string_view::npos) return {std::string(value), {}};
    const std::string_view rest = value.substr(end + 1);
    return {std::string(value.substr(0, end)), std::string(rest.substr(0, rest.find('\0')))};
}

std::optional<std::int32_t> asPid(std::uint32_t value) {
    if (value == 0 || value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

struct X11WindowOwners::State {
    Options options;
    std::mutex mutex;
    std::shared_ptr<PendingConnect> pending;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t clientList = 0, activeWindow = 0, wmPid = 0, gtkApplicationID = 0, kdeDesktopFile = 0, utf8String = 0;

    ~State() {
        disconnect();
        if (pending) {
            std::lock_guard lock(pending->mutex);
            pending->abandoned = true;
            if (pending->connection) xcb()->disconnect(pending->connection);  // finished, never collected
            pending->connection = nullptr;
        }
    }

    void disconnect() {
        if (connection) xcb()->disconnect(connection);
        connection = nullptr;
    }

    // Connected and ready, or false without waiting longer than the timeout.
    bool connect(Clock::time_point deadline) {
        if (!xcb()) return false;  // no libxcb: no windows to ask about
        if (connection && !xcb()->connection_has_error(connection)) return true;
        disconnect();
        if (!pending) {
            pending = std::make_shared<PendingConnect>();
            std::thread([attempt = pending, display = options.display] {
                int screen = 0;
                xcb_connection_t* c = xcb()->connect(display.c_str(), &screen);
                std::lock_guard lock(attempt->mutex);
                if (attempt->abandoned) {
                    xcb()->disconnect(c);
                } else {
                    attempt->connection = c;
                    attempt->screen = screen;
                }
                attempt->finished = true;
                attempt->done.notify_all();
            }).detach();
        }
        {
            std::unique_lock lock(pending->mutex);
            if (!pending->done.wait_until(lock, deadline, [&] { return pending->finished; })) return false;
            connection = pending->connection;
            pending->connection = nullptr;
        }
        int screen = pending->screen;
        pending.reset();
        if (xcb()->connection_has_error(connection)) {
            disconnect();
            return false;
        }
        xcb_screen_iterator_t it = xcb()->setup_roots_iterator(xcb()->get_setup(connection));
        for (; it.rem && screen > 0; --screen) xcb()->screen_next(&it);
        if (!it.rem) {
            disconnect();
            return false;
        }
        root = it.data->root;

        const char* names[] = {"_NET_CLIENT_LIST",        "_NET_ACTIVE_WINDOW",         "_NET_WM_PID",
                               "_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE", "UTF8_STRING"};
        xcb_atom_t* atoms[] = {&clientList, &activeWindow, &wmPid, &gtkApplicationID, &kdeDesktopFile, &utf8String};
        constexpr int kAtoms = 6;
        xcb_intern_atom_cookie_t cookies[kAtoms];
        for (int i = 0; i < kAtoms; ++i)
            cookies[i] = xcb()->intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
        xcb()->flush(connection);
        bool failed = false;
        for (int i = 0; i < kAtoms; ++i) {
            std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(
                static_cast<xcb_intern_atom_reply_t*>(waitForReply(connection, cookies[i].sequence, deadline, failed)));
            if (!reply) failed = true;
            if (failed) break;
            *atoms[i] = reply->atom;
        }
        if (failed) disconnect();
        return !failed;
    }

    xcb_get_property_cookie_t ask(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint32_t length) {
        return xcb()->get_property(connection, 0, window, property, type, 0, length);
    }

    PropertyReply await(xcb_get_property_cookie_t cookie, Clock::time_point deadline, bool& failed) {
        return PropertyReply(
            static_cast<xcb_get_property_reply_t*>(waitForReply(connection, cookie.sequence, deadline, failed)));
    }

    // The owners of the windows, in the windows' order, each once; none for windows without
    // _NET_WM_PID or gone meanwhile. Empty when the server does not answer in time.
    std::vector<std::int32_t> pidsOf(const std::vector<std::uint32_t>& windows, Clock::time_point deadline) {
        std::vector<xcb_get_property_cookie_t> cookies;
        for (std::uint32_t w : windows) cookies.push_back(ask(w, wmPid, XCB_ATOM_CARDINAL, 1));
        xcb()->flush(connection);
        std::vector<std::int32_t> pids;
        bool failed = false;
        for (const auto& cookie : cookies) {
            auto values = values32(await(cookie, deadline, failed), XCB_ATOM_CARDINAL);
            if (failed) {
                disconnect();
                return {};
            }
            auto pid = values.empty() ? std::nullopt : asPid(values.front());
            if (pid && std::find(pids.begin(), pids.end(), *pid) == pids.end()) pids.push_back(*pid);
        }
        return pids;
    }

    // The windows with an owner, with what they say of their application, in order. Empty when
    // the server does not answer in time.
    std::vector<ClientWindow> describe(const std::vector<std::uint32_t>& windows, Clock::time_point deadline) {
        std::vector<ClientWindow> described;
        for (std::size_t first = 0; first < windows.size(); first += kWindowsPerBatch) {
            const std::size_t last = std::min(windows.size(), first + kWindowsPerBatch);
            std::vector<std::array<xcb_get_property_cookie_t, 4>> cookies;
            for (std::size_t i = first; i < last; ++i)
                cookies.push_back({ask(windows[i], wmPid, XCB_ATOM_CARDINAL, 1),
                                   ask(windows[i], gtkApplicationID, XCB_ATOM_ANY, kApplicationIDLength),
                                   ask(windows[i], kdeDesktopFile, XCB_ATOM_ANY, kDesktopFileLength),
                                   ask(windows[i], XCB_ATOM_WM_CLASS, XCB_ATOM_ANY, kWMClassLength)});
            xcb()->flush(connection);
            bool failed = false;
            for (const auto& c : cookies) {
                // Every reply is collected, also those of a window without an owner.
                auto pidValues = values32(await(c[0], deadline, failed), XCB_ATOM_CARDINAL);
                auto applicationID = texts(await(c[1], deadline, failed), utf8String).first;
                auto desktopFile = texts(await(c[2], deadline, failed), utf8String).first;
                auto wmClass = texts(await(c[3], deadline, failed), utf8String);
                if (failed) {
                    disconnect();
                    return {};
                }
                auto pid = pidValues.empty() ? std::nullopt : asPid(pidValues.front());
                if (!pid) continue;
                described.push_back({*pid, std::move(applicationID), std::move(desktopFile), std::move(wmClass.first),
                                     std::move(wmClass.second)});
            }
        }
        return described;
    }

    std::optional<std::vector<std::uint32_t>> rootWindows(xcb_atom_t property, std::uint32_t length,
                                                          Clock::time_point deadline) {
        auto cookie = ask(root, property, XCB_ATOM_WINDOW, length);
        xcb()->flush(connection);
        bool failed = false;
        auto values = values32(await(cookie, deadline, failed), XCB_ATOM_WINDOW);
        if (failed) {
            disconnect();
            return std::nullopt;
        }
        values.erase(std::remove(values.begin(), values.end(), 0u), values.end());
        return values;
    }
};

X11WindowOwners::X11WindowOwners(Options options) : state_(std::make_unique<State>()) {
    state_->options = std::move(options);
}

X11WindowOwners::~X11WindowOwners() = default;

std::vector<ClientWindow> X11WindowOwners::clientWindows() {
    std::lock_guard lock(state_->mutex);
    auto deadline = Clock::now() + state_->options.timeout;
    if (!state_->connect(deadline)) return {};
    auto windows = state_->rootWindows(state_->clientList, kMaxClientWindows, deadline);
    if (!windows) return {};
    return state_->describe(*windows, deadline);
}

std::optional<std::int32_t> X11WindowOwners::activeWindowPid() {
    std::lock_guard lock(state_->mutex);
    auto deadline = Clock::now() + state_->options.timeout;
    if (!state_->connect(deadline)) return std::nullopt;
    auto active = state_->rootWindows(state_->activeWindow, 1, deadline);
    if (!active || active->empty()) return std::nullopt;
    auto pids = state_->pidsOf({active->front()}, deadline);
    if (pids.empty()) return std::nullopt;
    return pids.front();
}

std::shared_ptr<WindowOwners> x11WindowOwnersFromEnvironment() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return nullptr;
    return std::make_shared<X11WindowOwners>(X11WindowOwners::Options{display, std::chrono::milliseconds(500)});
}

}  // namespace platform
