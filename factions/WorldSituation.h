#pragma once

// The factions' shared picture of the battle.
class WorldSituation {
public:
    WorldSituation() = default;
    virtual ~WorldSituation() = default;
    WorldSituation(const WorldSituation&) = delete;
    WorldSituation& operator=(const WorldSituation&) = delete;
};
