/*
 * Sends and receives suite notifications as D-Bus signals on the user's session bus, through the
 * libsystemd functions that systemd::library() supplies, which may be absent. A shared State owns
 * one connection, opened on the first post, observe, isNameOwned or claimName. It also owns a bus
 * thread that processes incoming messages, collects matching signals in onSignal, and passes them
 * to handlers only when the sender runs as our effective uid. Every use of the connection happens
 * under State's mutex, and callers wake the bus thread through an eventfd afterwards.
 * Subscriptions keep State alive and unregister when destroyed; destroying SessionBusNotifications
 * lingers briefly after the last post, then stops the thread.
 */
#include "Platform/src/linux/notifications.h"

#include "platform/provider.h"

#include "Platform/src/linux/systemd_library.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

// Appends the application name to a fixed prefix with ASCII capitals lowered, e.g. "MyApp" adds
// "myapp"; all other characters pass through unchanged.
std::string suiteBusName(std::string_view applicationName) {
    std::string name = "com.nivaro.";
    for (char c : applicationName) name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return name;
}

// Accepts only a sender whose uid the bus reported and which equals ours; an unknown uid is
// rejected.
bool acceptNotificationSender(std::optional<uid_t> senderUid, uid_t ownUid) {
    return senderUid.has_value() && *senderUid == ownUid;
}

Notifications& notifications() {
    // The process-wide instance is created on the first call and passed to provide, and provide's
    // result is what callers get.
    static SessionBusNotifications real;
    return provide<Notifications>(real);
}

namespace {

const systemd::Library* sd() { return systemd::library(); }

// A match-rule value in single quotes; a quote inside is closed, escaped and reopened.
std::string quotedMatchValue(std::string_view value) {
    std::string out = "'";
    for (char c : value) {
        // Example: a'b becomes 'a'\''b', so a quote in the name cannot end the value early and add
        // terms to the rule.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    out += '\'';
    return out;
}

// One signal captured during sd_bus_process: the subscription it matched, the sender's unique name
// and the signal's two string arguments, kept for dispatch after the lock is released.
struct Received {
    std::uint64_t subscription = 0;
    std::string sender;
    std::string name;
    std::string object;
};

}  // namespace

// Everything the bus thread and the callers share. sd-bus connections are not thread-safe, so
// every call on `bus` happens under `mutex`; handlers run on the bus thread without it.
struct SessionBusNotifications::State : std::enable_shared_from_this<State> {
    // What the match callback gets: stable while its slot is registered.
    struct Target {
        State* state;
        std::uint64_t id;
    };
    // handler is shared so dispatch can keep it alive after dropping the lock, even if the entry
    // is erased meanwhile. target is owned here so the userdata pointer given to the match stays
    // valid until the slot is released.
    struct Subscription {
        std::shared_ptr<Handler> handler;
        std::unique_ptr<Target> target;
        sd_bus_slot* slot = nullptr;
    };

    std::mutex mutex;
    // Notified each time a handler returns, for unsubscribe waiting on dispatching.
    std::condition_variable dispatchDone;
    sd_bus* bus = nullptr;
    // Once set, connectLocked opens no new connection and the bus thread leaves its loop.
    bool stopping = false;
    // An eventfd that breaks the bus thread out of poll after another thread has used the
    // connection or begun stopping.
    int wakeFd = -1;
    std::thread thread;
    // Lets unsubscribe tell whether it is running inside a handler on the bus thread.
    std::thread::id threadId;
    std::map<std::uint64_t, Subscription> subscriptions;
    // Starts at 1 because dispatching uses 0 to mean that no handler is running.
    std::uint64_t nextSubscription = 1;
    std::uint64_t dispatching = 0;  // the subscription whose handler runs right now
    std::vector<Received> received;  // filled by the match callback during sd_bus_process
    std::map<std::string, std::optional<uid_t>> senderUids;  // unique names are never reused
    std::chrono::steady_clock::duration linger{};
    // With linger, decides how long shutdown keeps the connection open after the last successful
    // post.
    std::optional<std::chrono::steady_clock::time_point> lastPost;

    ~State() {
        if (wakeFd >= 0) ::close(wakeFd);
    }

    void wake() {
        if (wakeFd >= 0) {
            std::uint64_t one = 1;
            // Adds 1 to the eventfd counter, which makes the bus thread's poll see it readable; a
            // failed write is ignored because a pending count already wakes it.
            [[maybe_unused]] auto n = ::write(wakeFd, &one, sizeof one);
        }
    }

    // Opens the connection and starts the bus thread on first use. Caller holds `mutex`.
    bool connectLocked(std::string* whyNot) {
        // Already connected: every public call can call this first at no cost.
        if (bus) return true;
        if (stopping) {
            if (whyNot) *whyNot = "shutting down";
            return false;
        }
        if (!sd()) {
            if (whyNot) *whyNot = "no session bus: libsystemd is not installed";
            return false;
        }
        sd_bus* opened = nullptr;
        int r = sd()->bus_open_user(&opened);
        if (r < 0) {
            if (whyNot) *whyNot = std::string("no session bus: ") + std::strerror(-r);
            return false;
        }
        // The eventfd is made once and kept across reconnects; if it cannot be made, the fresh
        // connection is closed again so bus stays null.
        if (wakeFd < 0) wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd < 0) {
            if (whyNot) *whyNot = std::string("eventfd: ") + std::strerror(errno);
            sd()->bus_flush_close_unref(opened);
            return false;
        }
        bus = opened;
        // Joining first lets the member take the new thread.
        if (thread.joinable()) thread.join();  // a previous connection's thread that ended
        // The thread holds a shared_ptr to State, so State outlives SessionBusNotifications if the
        // thread is ever detached.
        thread = std::thread([self = shared_from_this()] { self->run(); });
        threadId = thread.get_id();
        return true;
    }

    // Drops a connection that failed; its subscriptions are gone with it. Caller holds `mutex`.
    void dropConnectionLocked() {
        // bus_slot_unref returns null, which clears each slot before the map, and with it every
        // Target, is emptied.
        for (auto& [id, sub] : subscriptions) sub.slot = sd()->bus_slot_unref(sub.slot);
        subscriptions.clear();
        // Cached uids belong to names on this connection, so a new connection starts with none.
        senderUids.clear();
        received.clear();
        bus = sd()->bus_flush_close_unref(bus);
    }

    static int onSignal(sd_bus_message* message, void* userdata, sd_bus_error*) {
        // Called inside sd_bus_process, with `mutex` held by the bus thread.
        auto* target = static_cast<Target*>(userdata);
        const char* name = nullptr;
        const char* object = nullptr;
        // A signal whose arguments are not two strings, or that has no sender, is dropped. No
        // handler is called here because the mutex is held; the strings are copied into received
        // for dispatchLocked.
        if (sd()->bus_message_read(message, "ss", &name, &object) < 0) return 0;
        const char* sender = sd()->bus_message_get_sender(message);
        if (!sender) return 0;
        target->state->received.push_back({target->id, sender, name, object});
        return 0;
    }

    // GetConnectionUnixUser of the sender, cached per unique name. Caller holds `mutex`.
    std::optional<uid_t> senderUidLocked(const std::string& sender) {
        if (auto it = senderUids.find(sender); it != senderUids.end()) return it->second;
        std::optional<uid_t> uid;
        sd_bus_message* call = nullptr;
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        // A blocking call to the bus daemon made while holding the mutex, so other callers wait
        // for it. When it fails, nullopt is cached, and later signals from that name are rejected
        // without asking again.
        if (sd()->bus_message_new_method_call(bus, &call, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", "GetConnectionUnixUser") >= 0 &&
            sd()->bus_message_append(call, "s", sender.c_str()) >= 0 &&
            sd()->bus_call(bus, call, 5'000'000, &error, &reply) >= 0) {
            std::uint32_t value = 0;
            if (sd()->bus_message_read(reply, "u", &value) >= 0) uid = static_cast<uid_t>(value);
        }
        sd()->bus_error_free(&error);
        sd()->bus_message_unref(reply);
        sd()->bus_message_unref(call);
        // Clears the whole cache once it holds 512 names instead of evicting one entry, which
        // bounds memory on a long-lived connection.
        if (senderUids.size() >= 512) senderUids.clear();
        senderUids.emplace(sender, uid);
        return uid;
    }

    // Loops through three steps: process messages, dispatch what matched, then poll the bus fd and
    // the eventfd with the lock released so callers can use the connection meanwhile.
    void run() {
        std::unique_lock lock(mutex);
        while (!stopping && bus) {
            int r = 0;
            // Keeps processing while sd-bus reports progress, but stops once 64 signals are
            // queued, so a flood of messages still reaches handlers in batches.
            do {
                r = sd()->bus_process(bus, nullptr);
            } while (r > 0 && received.size() < 64);
            if (r < 0) {
                // The bus went away (daemon ended, connection reset): listening has ended.
                dropConnectionLocked();
                break;
            }
            dispatchLocked(lock);
            if (stopping || !bus) break;
            if (r > 0) continue;  // more to process

            struct pollfd fds[2] = {};
            fds[0].fd = sd()->bus_get_fd(bus);
            int events = sd()->bus_get_events(bus);
            // If bus_get_events fails, the poll waits for input alone.
            fds[0].events = static_cast<short>(events < 0 ? POLLIN : events);
            fds[1].fd = wakeFd;
            fds[1].events = POLLIN;
            int timeoutMs = -1;
            std::uint64_t until = 0;
            // bus_get_timeout gives an absolute CLOCK_MONOTONIC time in microseconds, with
            // UINT64_MAX meaning none. It becomes milliseconds from now, rounded up and capped at
            // 60 s, e.g. 1.5 ms left waits 2 ms.
            if (sd()->bus_get_timeout(bus, &until) >= 0 && until != UINT64_MAX) {
                struct timespec ts {};
                clock_gettime(CLOCK_MONOTONIC, &ts);
                std::uint64_t nowUs = static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000 +
                                      static_cast<std::uint64_t>(ts.tv_nsec) / 1000;
                timeoutMs = until <= nowUs ? 0 : static_cast<int>(std::min<std::uint64_t>((until - nowUs + 999) / 1000, 60'000));
            }
            // The lock is released only around poll; a caller's wake() ends the wait so the thread
            // sees what it changed.
            lock.unlock();
            ::poll(fds, 2, timeoutMs);
            // Reading resets the eventfd counter, so the next poll blocks again.
            if (fds[1].revents & POLLIN) {
                std::uint64_t count = 0;
                [[maybe_unused]] auto n = ::read(wakeFd, &count, sizeof count);
            }
            lock.lock();
        }
    }

    // Checks the senders of what arrived and calls the handlers without the lock.
    void dispatchLocked(std::unique_lock<std::mutex>& lock) {
        // Takes the whole batch at once, so onSignal can refill received while the handlers run.
        std::vector<Received> batch;
        batch.swap(received);
        const uid_t ownUid = ::geteuid();
        for (auto& item : batch) {
            // Stops mid-batch once shutdown has begun or the connection is gone, and the rest of
            // the batch is dropped.
            if (stopping || !bus) return;
            // The sender's uid is checked before the subscription is looked up; the result is
            // cached per unique name.
            if (!acceptNotificationSender(senderUidLocked(item.sender), ownUid)) continue;
            auto it = subscriptions.find(item.subscription);
            if (it == subscriptions.end()) continue;  // removed meanwhile
            // Copies the shared handler so it stays alive after the lock is dropped, even if
            // unsubscribe erases the entry.
            auto handler = it->second.handler;
            // Marks which subscription is inside its handler, so an unsubscribe of it from another
            // thread waits.
            dispatching = item.subscription;
            lock.unlock();
            std::optional<std::string> object;
            // An empty object argument reaches the handler as no object, matching how post sends a
            // missing one.
            if (!item.object.empty()) object = std::move(item.object);
            try {
                (*handler)(item.name, object);
            } catch (...) {
                // A handler's failure must not end listening for everyone else.
            }
            lock.lock();
            // Cleared and announced after every handler, waking any unsubscribe waiting on it.
            dispatching = 0;
            dispatchDone.notify_all();
        }
    }

    void unsubscribe(std::uint64_t id) {
        std::unique_lock lock(mutex);
        // Removes the match and its slot first, so no new signals reach this subscription before
        // the wait below.
        auto it = subscriptions.find(id);
        if (it != subscriptions.end()) {
            sd()->bus_slot_unref(it->second.slot);
            subscriptions.erase(it);
        }
        // Wait until a handler of ours that runs right now has returned (unless we are that handler).
        if (std::this_thread::get_id() != threadId)
            dispatchDone.wait(lock, [&] { return dispatching != id; });
    }

    void shutdown() {
        std::optional<std::chrono::steady_clock::time_point> stayUntil;
        {
            std::lock_guard lock(mutex);
            // Lingers only when connected and something was posted: e.g. a post 300 ms ago with a
            // 1000 ms linger sleeps about 700 ms.
            if (bus && lastPost) stayUntil = *lastPost + linger;
        }
        // Receivers ask the bus who sent a signal; once we are gone it can no longer tell them.
        if (stayUntil) std::this_thread::sleep_until(*stayUntil);
        {
            std::lock_guard lock(mutex);
            // stopping is set under the lock and the thread is woken, so its poll ends and the
            // loop sees the flag.
            stopping = true;
            wake();
        }
        if (thread.joinable()) {
            // Detaches when shutdown runs on the bus thread itself, because joining there would
            // never return.
            if (std::this_thread::get_id() == thread.get_id()) thread.detach();
            else thread.join();
        }
        std::lock_guard lock(mutex);
        // Slots are released before the connection is closed; by now the thread has ended or been
        // detached.
        for (auto& [id, sub] : subscriptions) sub.slot = sd()->bus_slot_unref(sub.slot);
        subscriptions.clear();
        if (bus) bus = sd()->bus_flush_close_unref(bus);
    }
};

namespace {

// Holds a share of State, so unsubscribe stays callable even after the SessionBusNotifications is
// gone.
class BusSubscription final : public NotificationSubscription {
public:
    BusSubscription(std::shared_ptr<SessionBusNotifications::State> state, std::uint64_t id)
        : state_(std::move(state)), id_(id) {}
    ~BusSubscription() override { state_->unsubscribe(id_); }

private:
    std::shared_ptr<SessionBusNotifications::State> state_;
    std::uint64_t id_;
};

}  // namespace

SessionBusNotifications::SessionBusNotifications(std::chrono::milliseconds linger) : state_(std::make_shared<State>()) {
    state_->linger = linger;
}

SessionBusNotifications::~SessionBusNotifications() { state_->shutdown(); }

// Sends one signal whose two string arguments are the name and the object; a missing object is
// sent as an empty string.
bool SessionBusNotifications::post(std::string_view name, std::optional<std::string_view> object) {
    std::lock_guard lock(state_->mutex);
    if (!state_->connectLocked(nullptr)) return false;
    sd_bus_message* message = nullptr;
    std::string nameText(name);
    std::string objectText(object.value_or(std::string_view{}));
    bool ok = sd()->bus_message_new_signal(state_->bus, &message, kSuiteObjectPath, kSuiteInterface,
                                        kSuiteSignalMember) >= 0 &&
              sd()->bus_message_append(message, "ss", nameText.c_str(), objectText.c_str()) >= 0 &&
              sd()->bus_send(state_->bus, message, nullptr) >= 0;
    sd()->bus_message_unref(message);
    // Delivered at once: a short-lived tool may exit right after posting.
    if (ok) ok = sd()->bus_flush(state_->bus) >= 0;
    // Only a successful post moves the point that shutdown lingers from.
    if (ok) state_->lastPost = std::chrono::steady_clock::now();
    // Wakes the bus thread even on failure, since the connection was used under the lock.
    state_->wake();
    return ok;
}

std::unique_ptr<NotificationSubscription> SessionBusNotifications::observe(std::string name, Handler handler,
                                                                           std::string* whyNot) {
    // A null handler is refused before any connection is opened.
    if (!handler) {
        if (whyNot) *whyNot = "no handler";
        return nullptr;
    }
    std::lock_guard lock(state_->mutex);
    if (!state_->connectLocked(whyNot)) return nullptr;
    std::uint64_t id = state_->nextSubscription++;
    // Target lives on the heap, so the address passed as userdata stays fixed while the
    // subscription is moved into the map.
    auto target = std::make_unique<State::Target>(State::Target{state_.get(), id});
    // The bus filters on the first argument, e.g. name x ends the rule with arg0='x', so only that
    // notification reaches onSignal.
    std::string rule = std::string("type='signal',path='") + kSuiteObjectPath + "',interface='" + kSuiteInterface +
                       "',member='" + kSuiteSignalMember + "',arg0=" + quotedMatchValue(name);
    sd_bus_slot* slot = nullptr;
    int r = sd()->bus_add_match(state_->bus, &slot, rule.c_str(), &State::onSignal, target.get());
    state_->wake();  // the synchronous AddMatch may have read messages the bus thread must process
    // On failure target is destroyed here and the id is simply skipped.
    if (r < 0) {
        if (whyNot) *whyNot = std::string("the bus refused the match: ") + std::strerror(-r);
        return nullptr;
    }
    state_->subscriptions.emplace(
        id, State::Subscription{std::make_shared<Handler>(std::move(handler)), std::move(target), slot});
    return std::make_unique<BusSubscription>(state_, id);
}

// Asks the bus daemon whether any connection owns busName; a failed call or reply counts as not
// owned.
bool SessionBusNotifications::isNameOwned(std::string_view busName) {
    std::lock_guard lock(state_->mutex);
    if (!state_->connectLocked(nullptr)) return false;
    std::string nameText(busName);
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int owned = 0;
    int r = sd()->bus_call_method(state_->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", &error, &reply, "s", nameText.c_str());
    if (r >= 0 && sd()->bus_message_read(reply, "b", &owned) < 0) owned = 0;
    sd()->bus_error_free(&error);
    sd()->bus_message_unref(reply);
    state_->wake();
    return r >= 0 && owned != 0;
}

bool SessionBusNotifications::claimName(std::string_view busName) {
    std::lock_guard lock(state_->mutex);
    if (!state_->connectLocked(nullptr)) return false;
    std::string nameText(busName);
    // Flags 0 neither queue nor replace, so a name owned by another connection returns an error,
    // which reads as false.
    int r = sd()->bus_request_name(state_->bus, nameText.c_str(), 0);
    state_->wake();
    return r >= 0 || r == -EALREADY;  // EALREADY: this connection owns it already
}

}  // namespace platform
