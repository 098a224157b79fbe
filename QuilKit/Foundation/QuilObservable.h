#pragma once
// Observation of a main-actor object: announcements that it is about to change, and published
// values whose subscribers receive each new value before it is stored. Every member, handlers
// included, runs on the main actor; nothing here locks.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quil {

// Ends its subscription when destroyed or cancelled.
class QuilSubscription {
public:
    QuilSubscription() = default;
    explicit QuilSubscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ~QuilSubscription() { cancel(); }
    QuilSubscription(QuilSubscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    QuilSubscription& operator=(QuilSubscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    QuilSubscription(const QuilSubscription&) = delete;
    QuilSubscription& operator=(const QuilSubscription&) = delete;

    void cancel() {
        if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
    }

private:
    std::function<void()> cancel_;
};

// Handlers called in subscription order. A handler may subscribe or cancel while it runs: the
// round that is under way calls the handlers that were there when it began and are still there.
template <class... Args>
class QuilSubscribers {
public:
    using Handler = std::function<void(const Args&...)>;

    [[nodiscard]] QuilSubscription subscribe(Handler handler) {
        const std::uint64_t id = list_->nextId++;
        list_->entries.push_back({id, std::make_shared<Handler>(std::move(handler))});
        return QuilSubscription([weak = std::weak_ptr<List>(list_), id] {
            if (auto list = weak.lock()) std::erase_if(list->entries, [id](const Entry& e) { return e.id == id; });
        });
    }

    void send(const Args&... args) const {
        const std::vector<Entry> round = list_->entries;
        for (const auto& entry : round) {
            const bool stillThere = std::any_of(list_->entries.begin(), list_->entries.end(),
                                                [&](const Entry& e) { return e.id == entry.id; });
            if (stillThere) (*entry.handler)(args...);
        }
    }

private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<Handler> handler;
    };
    struct List {
        std::uint64_t nextId = 0;
        std::vector<Entry> entries;
    };
    std::shared_ptr<List> list_ = std::make_shared<List>();
};

// "The object is about to change": sent before every assignment to one of its published values.
using QuilObjectWillChange = QuilSubscribers<>;

// A value that only `Owner` assigns. Each assignment, also of an equal value, first announces
// the change to the owner's observers, then hands the new value to this value's subscribers,
// and only then stores it.
template <class Owner, class T>
class QuilPublished {
public:
    QuilPublished(QuilObjectWillChange& objectWillChange, T initial)
        : objectWillChange_(objectWillChange), value_(std::move(initial)) {}
    QuilPublished(const QuilPublished&) = delete;
    QuilPublished& operator=(const QuilPublished&) = delete;

    const T& value() const { return value_; }
    const T& operator()() const { return value_; }

    // Receives every later value; the current one is read with value().
    [[nodiscard]] QuilSubscription subscribe(std::function<void(const T&)> handler) {
        return subscribers_.subscribe(std::move(handler));
    }

private:
    friend Owner;

    void set(T newValue) {
        objectWillChange_.send();
        subscribers_.send(newValue);
        value_ = std::move(newValue);
    }

    QuilObjectWillChange& objectWillChange_;
    QuilSubscribers<T> subscribers_;
    T value_;
};

}  // namespace quil
