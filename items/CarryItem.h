#pragma once

#include "core/Handle.h"
#include "items/FreeItem.h"

#include <cstdint>

class CarryItemSpec;

class IdCounter;

// The ids of carry items made without a game, which only tests make (a
// game counts its own, ObjectIds): back to 0, and the next one.
void resetCarryItemIdCounter();
int32_t getCarryItemIdCounter();

// An item a soldier carries in the carry item slot, lying loose in the world.
// Its definition gives its radius, sounds, surface alignment and lifetime.
class CarryItem : public FreeItem {
public:
    // Takes the next id of the counter (a game's carry items'); its id is
    // its sync id.
    explicit CarryItem(IdCounter& ids);
    // Takes the next id of the carry items made without a game.
    CarryItem();
    // Empties the handle its holders keep.
    ~CarryItem() override;
    CarryItem(const CarryItem&) = delete;
    CarryItem& operator=(const CarryItem&) = delete;

    int32_t getId() const { return mId; }
    // Negative ids are ignored; the counter stays as it is.
    void setId(int32_t id);
    // Holders take one count each. The handle exists only while the item is
    // in the world; it reads empty once the item leaves the world or is gone.
    ZKT::Handle<CarryItem> acquireHandle() const { return mHandle; }
    CarryItemSpec* getSpec() const { return mSpec; }
    // Also takes the definition's radius.
    void setSpec(CarryItemSpec* spec);
    // -1 without a definition.
    int32_t getSpecIndex() const;
    // A new spin, the definition's time in the open, and the physics of the
    // water state it is in: for an item just dropped into the world.
    void startWorldLifetime();

    // A second entry without leaving stops the program.
    void addToWorld() override;
    void removeFromWorld() override;
    float getVisibleHeight() const override;
    void alignToSurface(const Ogre::Vector3& normal) override;
    // The free item form, then the id.
    void write(std::ostream& out) const override;
    void onStop() override;
    const SoundTable& getSoundTable() const override;
    void reserveFor(const std::string& playerName) override;
    // The free item form, then the id, which is taken as it comes without
    // raising the counter. The free item reader alone does not read the id.
    void read(std::istream& in);
    using FreeItem::read;

private:
    void releaseHandle();

    CarryItemSpec* mSpec = nullptr;
    ZKT::Handle<CarryItem> mHandle;
    int32_t mId;
};
