#pragma once
// An in-memory bus for notifications between programs: every post is recorded and delivered
// synchronously, on the posting thread, to the observers of its name. Bus names can be owned
// by "other programs", and the bus can be switched off to test the no-bus paths.
// Put it in place with platform::ScopedOverride<platform::Notifications>.
#include "platform/notifications.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace platform::testing {

class FakeNotifications final : public Notifications {
public:
    struct Post {
        std::string name;
        std::optional<std::string> object;
        bool operator==(const Post&) const = default;
    };

    FakeNotifications();
    ~FakeNotifications() override;

    // Without a bus, posts are dropped (and not recorded), observing fails and no name is owned.
    void setBusAvailable(bool available);

    // A signal from a sender running as `senderUid`; it goes through the same sender check as
    // the real bus, so a foreign uid reaches nobody. Returns the number of handlers called.
    int deliverFrom(uid_t senderUid, const std::string& name, const std::optional<std::string>& object = std::nullopt);

    // Bus names owned by some other connection.
    void setNameOwned(const std::string& busName, bool owned);

    std::vector<Post> posts() const;
    std::vector<Post> postsNamed(const std::string& name) const;
    void clearPosts();
    int observerCount() const;
    std::set<std::string> claimedNames() const;

    bool post(std::string_view name, std::optional<std::string_view> object = std::nullopt) override;
    std::unique_ptr<NotificationSubscription> observe(std::string name, Handler handler,
                                                      std::string* whyNot = nullptr) override;
    bool isNameOwned(std::string_view busName) override;
    bool claimName(std::string_view busName) override;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace platform::testing
