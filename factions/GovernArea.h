#pragma once

#include <cstdint>

// A base that factions capture and hold.
class GovernArea {
public:
    virtual ~GovernArea() = default;

    int32_t getId() const { return mId; }
    void setId(int32_t id) { mId = id; }
    // -1 while no faction owns it.
    int32_t getOwnerId() const { return mOwnerId; }
    void setOwnerId(int32_t id) { mOwnerId = id; }
    // The faction the map gives it; -1 none.
    int32_t getMapFactionIndex() const { return mMapFactionIndex; }
    void setMapFactionIndex(int32_t index) { mMapFactionIndex = index; }

private:
    int32_t mId = -1;
    int32_t mOwnerId = -1;
    int32_t mMapFactionIndex = -1;
};
