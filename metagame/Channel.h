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

        void append(std::unique_ptr<Item> item) { channel.queue.push_back(std::move(item)); }
        // The oldest item, or none when the queue is empty.
        std::unique_ptr<Item> take() {
            if (channel.queue.empty())
                return nullptr;
            std::unique_ptr<Item> item = std::move(channel.queue.front());
            channel.queue.pop_front();
            return item;
        }
        void clear() { channel.queue.clear(); }
        size_t size() const { return channel.queue.size(); }

    private:
        Channel& channel;
        std::lock_guard<std::mutex> guard;
    };

    Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    void append(std::unique_ptr<Item> item) { Lock(*this).append(std::move(item)); }
    std::unique_ptr<Item> take() { return Lock(*this).take(); }
    void clear() { Lock(*this).clear(); }
    size_t size() { return Lock(*this).size(); }

private:
    std::mutex mutex;
    std::deque<std::unique_ptr<Item>> queue;
};
