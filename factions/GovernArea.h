#pragma once

#include <cstdint>
#include <string>

// A base that factions capture and hold.
class GovernArea {
public:
    virtual ~GovernArea() = default;

    const std::string& getName() const { return name; }
    int32_t getId() const { return id; }
    void setId(int32_t value) { id = value; }
    // -1 while no faction holds the base.
    int32_t getOwnerId() const { return ownerId; }
    void setOwnerId(int32_t value) { ownerId = value; }
    // The faction the map gives the base; -1 none.
    int32_t getMapFactionIndex() const { return mapFactionIndex; }
    void setMapFactionIndex(int32_t index) { mapFactionIndex = index; }

private:
    std::string name;
    int32_t id = -1;
    int32_t ownerId = -1;
    int32_t mapFactionIndex = -1;
};
