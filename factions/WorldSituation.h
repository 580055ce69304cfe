#pragma once

#include <ostream>

// The factions' shared picture of the battle.
class WorldSituation {
public:
    WorldSituation() = default;
    virtual ~WorldSituation() = default;
    WorldSituation(const WorldSituation&) = delete;
    WorldSituation& operator=(const WorldSituation&) = delete;

    // The record clients replace theirs with. The regions and their visual
    // elements come with the metagame's situation commands; until then the
    // situation is empty and writes nothing.
    void write(std::ostream& out) const { (void)out; }
};
