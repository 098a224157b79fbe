/*
 * Simulates a notification bus in memory: posts are logged, then delivered synchronously to
 * observers of the same name, and bus names can be claimed or marked as held elsewhere. All state
 * lives in a Shared block owned jointly by the fake and each subscription it hands out, so a
 * subscription outliving the fake can still unregister itself. With the bus off, posting,
 * observing and claiming fail, name queries answer false, and deliveries reach nobody.
 */
#include "Platform/testing/fake_notifications.h"

#include <unistd.h>

namespace platform::testing {

// The handler sits behind a shared_ptr so delivery can copy it out and call it without holding the
// lock.
struct FakeNotifications::Shared {
    mutable std::mutex mutex;
    bool available = true;
    std::vector<Post> posts;
    std::map<std::uint64_t, std::pair<std::string, std::shared_ptr<Handler>>> observers;
    std::uint64_t nextId = 1;
    std::set<std::string> ownedByOthers;
    std::set<std::string> claimed;
};

namespace {

class FakeSubscription final : public NotificationSubscription {
public:
    FakeSubscription(std::shared_ptr<FakeNotifications::Shared> shared, std::uint64_t id)
        : shared_(std::move(shared)), id_(id) {}
    // Erasing by id under the shared mutex stops later deliveries, though a handler deliverFrom
    // already copied out may still run once.
    ~FakeSubscription() override {
        std::lock_guard lock(shared_->mutex);
        shared_->observers.erase(id_);
    }

private:
    std::shared_ptr<FakeNotifications::Shared> shared_;
    std::uint64_t id_;
};

}  // namespace

FakeNotifications::FakeNotifications() : shared_(std::make_shared<Shared>()) {}
FakeNotifications::~FakeNotifications() = default;

void FakeNotifications::setBusAvailable(bool available) {
    std::lock_guard lock(shared_->mutex);
    shared_->available = available;
}

// Returns how many handlers ran: 0 when the bus is off or acceptNotificationSender rejects the
// sender against this process's effective uid.
int FakeNotifications::deliverFrom(uid_t senderUid, const std::string& name, const std::optional<std::string>& object) {
    std::vector<std::shared_ptr<Handler>> handlers;
    {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->available) return 0;
        if (!acceptNotificationSender(senderUid, ::geteuid())) return 0;
        // Handlers are gathered under the lock and called after it is released, so a handler may
        // post, observe or drop its subscription without deadlocking.
        for (auto& [id, observer] : shared_->observers)
            if (observer.first == name) handlers.push_back(observer.second);
    }
    // The real bus carries "no object" as an empty text.
    std::optional<std::string> delivered = object && !object->empty() ? object : std::nullopt;
    for (auto& handler : handlers) (*handler)(name, delivered);
    return static_cast<int>(handlers.size());
}

void FakeNotifications::setNameOwned(const std::string& busName, bool owned) {
    std::lock_guard lock(shared_->mutex);
    if (owned) shared_->ownedByOthers.insert(busName);
    else shared_->ownedByOthers.erase(busName);
}

std::vector<FakeNotifications::Post> FakeNotifications::posts() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->posts;
}

std::vector<FakeNotifications::Post> FakeNotifications::postsNamed(const std::string& name) const {
    std::vector<Post> out;
    for (auto& post : posts())
        if (post.name == name) out.push_back(post);
    return out;
}

void FakeNotifications::clearPosts() {
    std::lock_guard lock(shared_->mutex);
    shared_->posts.clear();
}

int FakeNotifications::observerCount() const {
    std::lock_guard lock(shared_->mutex);
    return static_cast<int>(shared_->observers.size());
}

std::set<std::string> FakeNotifications::claimedNames() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->claimed;
}

bool FakeNotifications::post(std::string_view name, std::optional<std::string_view> object) {
    {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->available) return false;
        // The post is logged even with no observers; an empty object stays an empty string in the
        // log though delivery turns it into none.
        shared_->posts.push_back({std::string(name), object ? std::optional<std::string>(*object) : std::nullopt});
    }
    // The delivery count is dropped, so post() reports true whether or not any handler ran.
    deliverFrom(::geteuid(), std::string(name), object ? std::optional<std::string>(*object) : std::nullopt);
    return true;
}

std::unique_ptr<NotificationSubscription> FakeNotifications::observe(std::string name, Handler handler,
                                                                     std::string* whyNot) {
    std::lock_guard lock(shared_->mutex);
    // When both checks fail, the unavailable bus decides the reason given.
    if (!shared_->available || !handler) {
        if (whyNot) *whyNot = shared_->available ? "no handler" : "no session bus";
        return nullptr;
    }
    // Ids start at 1 and are never reused, so a late-destroyed subscription cannot erase a newer
    // observer.
    std::uint64_t id = shared_->nextId++;
    shared_->observers.emplace(id, std::make_pair(std::move(name), std::make_shared<Handler>(std::move(handler))));
    return std::make_unique<FakeSubscription>(shared_, id);
}

bool FakeNotifications::isNameOwned(std::string_view busName) {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->available) return false;
    std::string name(busName);
    return shared_->ownedByOthers.count(name) > 0 || shared_->claimed.count(name) > 0;
}

bool FakeNotifications::claimName(std::string_view busName) {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->available) return false;
    std::string name(busName);
    // A name marked as held elsewhere cannot be claimed; claiming one already claimed here
    // succeeds again.
    if (shared_->ownedByOthers.count(name)) return false;
    shared_->claimed.insert(name);
    return true;
}

}  // namespace platform::testing
