#pragma once

#include "network/RateAllowance.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>

namespace Network {

// What players that left had left of their N allowances, per player (his
// name from his address): one who comes back within KEEP_SECONDS starts
// there, not with fresh bursts, however often he reconnects, while another
// player of that address starts with his own.
template <size_t N>
class KeptAllowances {
public:
    static constexpr double KEEP_SECONDS = 60.0;
    // Players kept at most: past it the one kept longest makes room, so
    // that a source of many addresses or names costs no more.
    static constexpr size_t RECORD_LIMIT = 4096;

    // The player (address in network byte order, and name) left with these.
    void keep(uint32_t address, const std::string& name, const RateAllowance (&left)[N], double now) {
        Key key(address, name);
        auto found = records.find(key);
        if (found == records.end()) {
            if (records.size() >= RECORD_LIMIT)
                forgetFirst();
            found = records.emplace(key, Record()).first;
            found->second.place = order.insert(order.end(), key);
        } else {
            order.splice(order.end(), order, found->second.place);
        }
        for (size_t i = 0; i < N; ++i)
            found->second.kept[i] = left[i];
        found->second.leftAt = now;
    }

    // Sets start to what the player keeps; false, leaving it alone, when
    // nothing is kept for him by now.
    bool restore(uint32_t address, const std::string& name, RateAllowance (&start)[N], double now) const {
        auto found = records.find(Key(address, name));
        if (found == records.end() || now - found->second.leftAt >= KEEP_SECONDS)
            return false;
        for (size_t i = 0; i < N; ++i)
            start[i] = found->second.kept[i];
        return true;
    }

    // Forgets what was kept longer than KEEP_SECONDS, oldest first: it
    // looks no further than the first record still kept.
    void forgetOld(double now) {
        while (!order.empty() && now - records.find(order.front())->second.leftAt >= KEEP_SECONDS)
            forgetFirst();
    }

    size_t size() const { return records.size(); }

private:
    using Key = std::pair<uint32_t, std::string>;
    struct Record {
        RateAllowance kept[N];
        double leftAt = 0.0;
        typename std::list<Key>::iterator place;
    };

    void forgetFirst() {
        records.erase(order.front());
        order.pop_front();
    }

    std::map<Key, Record> records;
    // The players from the one kept longest to the one kept last.
    std::list<Key> order;
};

}  // namespace Network
