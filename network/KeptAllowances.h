#pragma once

#include "network/RateAllowance.h"

#include <cstddef>
#include <cstdint>
#include <map>

namespace Network {

// What the players of one address that left had left of their N
// allowances: one that comes back from it within KEEP_SECONDS starts there,
// not with fresh bursts, however often he reconnects.
template <size_t N>
class KeptAllowances {
public:
    static constexpr double KEEP_SECONDS = 60.0;
    // Addresses kept at most: a source of many addresses costs no more.
    static constexpr size_t ADDRESS_LIMIT = 4096;

    // A player of the address (network byte order) left with these: the
    // address keeps, of each, the lesser of it and what it kept.
    void keep(uint32_t address, const RateAllowance (&left)[N], const RateLimit (&limits)[N], double now) {
        auto found = records.find(address);
        bool fresh = found == records.end() || now - found->second.leftAt >= KEEP_SECONDS;
        if (found == records.end()) {
            if (records.size() >= ADDRESS_LIMIT)
                return;
            found = records.emplace(address, Record()).first;
        }
        Record& record = found->second;
        for (size_t i = 0; i < N; ++i) {
            if (fresh)
                record.kept[i] = left[i];
            else
                record.kept[i].keepLesser(left[i], now, limits[i].burst, limits[i].perSecond);
        }
        record.leftAt = now;
    }

    // Sets start to what the address keeps; false, leaving it alone, when
    // it keeps nothing by now.
    bool restore(uint32_t address, RateAllowance (&start)[N], double now) const {
        auto found = records.find(address);
        if (found == records.end() || now - found->second.leftAt >= KEEP_SECONDS)
            return false;
        for (size_t i = 0; i < N; ++i)
            start[i] = found->second.kept[i];
        return true;
    }

    // Forgets what was kept longer than KEEP_SECONDS; looks once a second.
    void forgetOld(double now) {
        if (now - lookedAt < 1.0)
            return;
        lookedAt = now;
        for (auto at = records.begin(); at != records.end();) {
            if (now - at->second.leftAt >= KEEP_SECONDS)
                at = records.erase(at);
            else
                ++at;
        }
    }

private:
    struct Record {
        RateAllowance kept[N];
        double leftAt = 0.0;
    };
    std::map<uint32_t, Record> records;
    double lookedAt = 0.0;
};

}  // namespace Network
