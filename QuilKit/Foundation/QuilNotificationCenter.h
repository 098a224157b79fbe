#pragma once
// The process-wide in-process notifier: a name with an optional object, delivered synchronously
// to plain callbacks on the posting thread.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quil {

class QuilNotificationCenter {
public:
    using Callback = std::function<void(std::string_view name, const std::any& object)>;
    using Token = std::uint64_t;

    static QuilNotificationCenter& shared();

    QuilNotificationCenter() = default;
    QuilNotificationCenter(const QuilNotificationCenter&) = delete;
    QuilNotificationCenter& operator=(const QuilNotificationCenter&) = delete;

    // Observes one name. The token is never 0.
    Token addObserver(std::string name, Callback callback);
    // Posts that start after this returns no longer call the callback; a post already under way
    // on another thread may still call it once. Unknown tokens are ignored.
    void removeObserver(Token token);

    // Calls every observer of `name` in registration order, without holding the lock, so a
    // callback may post, add or remove observers itself.
    void post(std::string_view name, const std::any& object = {});

private:
    struct Observer {
        Token token;
        std::string name;
        Callback callback;
        bool removed = false;  // guarded by mutex_
    };
    std::mutex mutex_;
    std::vector<std::shared_ptr<Observer>> observers_;
    Token nextToken_ = 1;
};

// Removes its observer when it goes out of scope.
class QuilScopedObserver {
public:
    QuilScopedObserver(QuilNotificationCenter& center, std::string name, QuilNotificationCenter::Callback callback)
        : center_(&center), token_(center.addObserver(std::move(name), std::move(callback))) {}
    ~QuilScopedObserver() { center_->removeObserver(token_); }
    QuilScopedObserver(const QuilScopedObserver&) = delete;
    QuilScopedObserver& operator=(const QuilScopedObserver&) = delete;

private:
    QuilNotificationCenter* center_;
    QuilNotificationCenter::Token token_;
};

}  // namespace quil
