#pragma once

#include <cstdint>

// Faction relation modes of triggers, scoring and block queries.
enum FactionRelation : int32_t { SAME_FACTION = 0, OTHER_FACTION = 1, ANY_FACTION = 2 };

bool matchesFactionRelation(int32_t mode, int32_t factionA, int32_t factionB);

// Anything a soldier can hold or that lies in the world as an object.
class Item {
public:
    Item() = default;
    virtual ~Item() = default;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    // Into and out of the world's physics and display (a weapon put back
    // into a hand, or taken out of sight when holstered).
    virtual void addToWorld() { mShownInWorld = true; }
    virtual void removeFromWorld() { mShownInWorld = false; }
    bool isShownInWorld() const { return mShownInWorld; }
    virtual void setVisible(bool visible) { mVisible = visible; }
    bool isVisible() const { return mVisible; }

private:
    bool mShownInWorld = true;
    bool mVisible = true;
};
