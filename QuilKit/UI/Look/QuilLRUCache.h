#pragma once
// A thread-safe cache that keeps at most `capacity` entries and forgets the least recently used
// one first. Values are handed out as shared pointers, so an entry evicted while someone still
// holds it stays valid for them, and a hit returns the very object stored.
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace quil {

template <typename Key, typename Value, typename Hash = std::hash<Key>>
class QuilLRUCache {
public:
    using Pointer = std::shared_ptr<const Value>;

    explicit QuilLRUCache(std::size_t capacity) : capacity_(capacity) {}

    // The entry, now the most recently used; null on a miss.
    Pointer find(const Key& key) {
        std::lock_guard lock(mutex_);
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
    }

    // Looks without changing the order of use.
    Pointer peek(const Key& key) const {
        std::lock_guard lock(mutex_);
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : it->second->second;
    }

    // Stores the value unless the key is already there; returns what the cache now holds for the
    // key, so two threads that render the same entry at once end up sharing one object.
    Pointer insert(const Key& key, Pointer value) {
        std::lock_guard lock(mutex_);
        if (capacity_ == 0) return value;
        if (auto it = index_.find(key); it != index_.end()) {
            order_.splice(order_.begin(), order_, it->second);
            return it->second->second;
        }
        order_.emplace_front(key, std::move(value));
        index_.emplace(key, order_.begin());
        if (order_.size() > capacity_) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
        return order_.front().second;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return order_.size();
    }
    std::size_t capacity() const { return capacity_; }

private:
    using Entry = std::pair<Key, Pointer>;
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> index_;
};

}  // namespace quil
