/*
 * Keeps observers as shared records, in registration order, under one mutex. post copies the
 * matching records out and calls them without the lock held. removeObserver both flags a record as
 * removed and erases it. post checks that flag before each call, so a callback that removes a
 * later observer of the same round stops that observer's call.
 */
#include "QuilKit/Foundation/QuilNotificationCenter.h"

#include <algorithm>

namespace quil {

QuilNotificationCenter& QuilNotificationCenter::shared() {
    static QuilNotificationCenter center;
    return center;
}

QuilNotificationCenter::Token QuilNotificationCenter::addObserver(std::string name, Callback callback) {
    std::lock_guard lock(mutex_);
    // Tokens start at 1 and rise by one, so 0 never appears.
    Token token = nextToken_++;
    observers_.push_back(std::make_shared<Observer>(Observer{token, std::move(name), std::move(callback)}));
    return token;
}

void QuilNotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(observers_.begin(), observers_.end(), [&](const auto& o) { return o->token == token; });
    if (it == observers_.end()) return;
    (*it)->removed = true;
    observers_.erase(it);
}

void QuilNotificationCenter::post(std::string_view name, const std::any& object) {
    std::vector<std::shared_ptr<Observer>> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& o : observers_)
            if (o->name == name) matching.push_back(o);
    }
    for (const auto& o : matching) {
        {
            // Skip observers removed by an earlier callback of this same post.
            std::lock_guard lock(mutex_);
            if (o->removed) continue;
        }
        // An observer registered with an empty callback is skipped.
        if (o->callback) o->callback(name, object);
    }
}

}  // namespace quil
