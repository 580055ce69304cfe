#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

// A queue of owned items between the main thread and the metagame script
// thread, oldest first, guarded by its own mutex. Every access holds the
// mutex for its whole length; a caller that must do more under the same
// lock (take and hand on, build and append) holds a Lock.
template <typename Item>
class Channel {
public:
    class Lock {
    public:
        explicit Lock(Channel& channel) : channel(channel), guard(channel.mutex) {}
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

        // bytes is what the item counts for against a bound on bytes.
        void append(std::unique_ptr<Item> item, size_t bytes = 0) {
            channel.queue.push_back(Entry{std::move(item), bytes});
            channel.bytes += bytes;
        }
        // The oldest item, or none when the queue is empty.
        std::unique_ptr<Item> take() {
            if (channel.queue.empty())
                return nullptr;
            Entry entry = std::move(channel.queue.front());
            channel.queue.pop_front();
            channel.bytes -= entry.bytes;
            return std::move(entry.item);
        }
        void clear() {
            channel.queue.clear();
            channel.bytes = 0;
        }
        size_t size() const { return channel.queue.size(); }
        size_t byteCount() const { return channel.bytes; }
        bool isFull(size_t maxItems, size_t maxBytes) const {
            return channel.queue.size() >= maxItems || channel.bytes >= maxBytes;
        }

    private:
        Channel& channel;
        std::lock_guard<std::mutex> guard;
    };

    Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    void append(std::unique_ptr<Item> item, size_t bytes = 0) { Lock(*this).append(std::move(item), bytes); }
    // Appends unless maxItems items or maxBytes bytes are queued already;
    // false when the item was dropped.
    bool offer(std::unique_ptr<Item> item, size_t bytes, size_t maxItems, size_t maxBytes) {
        Lock lock(*this);
        if (lock.isFull(maxItems, maxBytes))
            return false;
        lock.append(std::move(item), bytes);
        return true;
    }
    bool isFull(size_t maxItems, size_t maxBytes) { return Lock(*this).isFull(maxItems, maxBytes); }
    std::unique_ptr<Item> take() { return Lock(*this).take(); }
    void clear() { Lock(*this).clear(); }
    size_t size() { return Lock(*this).size(); }

private:
    struct Entry {
        std::unique_ptr<Item> item;
        size_t bytes;
    };

    std::mutex mutex;
    std::deque<Entry> queue;
    size_t bytes = 0;
};
