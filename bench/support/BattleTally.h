#pragma once

#include "metagame/MetaGameInterface.h"

#include <cstdint>

namespace BenchSupport {

// A metagame link that only counts the battle's events, so that a
// measurement can tell what the battle did while it ran.
class BattleTally : public MetaGameInterface {
public:
    struct Counts {
        int64_t kills = 0;
        int64_t baseCaptures = 0;
        int64_t callsLaunched = 0;
        int64_t vehiclesDestroyed = 0;
        int64_t matchResults = 0;
    };

    void createPipes(const std::string&, const std::string&) override {}
    void reopen() override {}
    void close() override {}
    void poll() override {}
    void send(const TiXmlDocument&) override {}
    void startScript(const std::string&, const std::vector<std::string>&) override {}
    bool isRunning() override { return false; }

    void sendMatchResultEvent() override { ++mCounts.matchResults; }
    void sendBaseOwnerChangeEvent(const GovernArea*, int32_t) override { ++mCounts.baseCaptures; }
    // Phase 2: the call was launched. Every call reaches the link, whether
    // or not its definition notifies the metagame.
    void sendCallEvent(const CallRequest*, int32_t phase) override { mCounts.callsLaunched += phase == 2 ? 1 : 0; }
    void sendVehicleDestroyedEvent(const Vehicle*, const Person*) override { ++mCounts.vehiclesDestroyed; }
    void sendCharacterKillEvent(const Person*, const Person*, const std::string&, int32_t) override {
        ++mCounts.kills;
    }

    const Counts& counts() const { return mCounts; }

private:
    Counts mCounts;
};

}  // namespace BenchSupport
