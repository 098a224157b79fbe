#pragma once
// The session-bus backend of Notifications, over sd-bus.
#include "platform/notifications.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr const char* kSuiteObjectPath = "/com/nivaro/Suite";
inline constexpr const char* kSuiteInterface = "com.nivaro.Suite";
inline constexpr const char* kSuiteSignalMember = "Notification";

// The sd-bus backend. Opens its own session-bus connection lazily, served by one thread that
// this object starts and joins.
class SessionBusNotifications final : public Notifications {
public:
    // Receivers check a signal's sender by asking the bus for its uid, which the bus can answer
    // only while the sender is still connected. So after a post the connection is kept open for
    // up to `linger` when this object is destroyed (a tool that posts and exits at once).
    static constexpr std::chrono::milliseconds kDefaultLinger{1000};

    explicit SessionBusNotifications(std::chrono::milliseconds linger = kDefaultLinger);
    ~SessionBusNotifications() override;
    SessionBusNotifications(const SessionBusNotifications&) = delete;
    SessionBusNotifications& operator=(const SessionBusNotifications&) = delete;

    bool post(std::string_view name, std::optional<std::string_view> object = std::nullopt) override;
    std::unique_ptr<NotificationSubscription> observe(std::string name, Handler handler,
                                                      std::string* whyNot = nullptr) override;
    bool isNameOwned(std::string_view busName) override;
    bool claimName(std::string_view busName) override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace platform
