/*
 * Joins a loose FreeItem in the world to its definition, its id and a shared handle. Entering the
 * world creates the handle that others take counts of; leaving it or destruction empties that
 * handle for them. Where no definition is set, the queries fall back to FreeItem or to a fixed
 * value. The write and read forms must keep the same order, the free item part first and the id
 * after it.
 */
#include "items/CarryItem.h"

#include "core/BinaryStream.h"
#include "core/Log.h"
#include "definitions/CarryItemSpec.h"
#include "world/ObjectIds.h"

#include <sstream>

namespace {
// The carry items made without a game, which only tests make.
IdCounter& looseCarryItemIds() {
    static IdCounter ids;
    return ids;
}
}  // namespace

void resetCarryItemIdCounter() {
    looseCarryItemIds().reset();
}

int32_t getCarryItemIdCounter() {
    return looseCarryItemIds().peek();
}

CarryItem::CarryItem(IdCounter& ids) : mId(ids.take()) {}

CarryItem::CarryItem() : CarryItem(looseCarryItemIds()) {}

CarryItem::~CarryItem() {
    releaseHandle();
}

void CarryItem::setId(int32_t id) {
    if (id >= 0)
        mId = id;
}

void CarryItem::setSpec(CarryItemSpec* spec) {
    mSpec = spec;
    // Setting no definition keeps the radius of the earlier one.
    if (spec)
        setRadius(spec->dropParameters.radius);
}

int32_t CarryItem::getSpecIndex() const {
    return mSpec ? mSpec->getIndex() : -1;
}

void CarryItem::startWorldLifetime() {
    randomizeSpin();
    setLifetime(true, mSpec ? mSpec->dropParameters.time_to_live_out_in_the_open : 45.0f);
    setInWater(isInWater());
}

void CarryItem::addToWorld() {
    FreeItem::addToWorld();
    // A handle still set here means a second entry without leaving; replacing it would cut the
    // item off from the holders of the first, who could then no longer be told that it is gone.
    if (!mHandle.isEmpty()) {
        std::ostringstream old;
        old << static_cast<const void*>(mHandle.get());
        log("CHECK: adding carry item to world, old still exists, " + old.str());
        fatalError();
    }
    mHandle = ZKT::Handle<CarryItem>(this);
}

void CarryItem::removeFromWorld() {
    FreeItem::removeFromWorld();
    releaseHandle();
}

// Runs on leaving the world and again on destruction, so it must also cope with a handle that is
// already empty.
void CarryItem::releaseHandle() {
    // Holders of further counts see an empty handle and let go themselves.
    mHandle.clear();
    // Gives up the item's own count. It comes after the clearing, which needs the handle to reach
    // what the holders share.
    mHandle.release();
}

float CarryItem::getVisibleHeight() const {
    return mSpec ? mSpec->dropParameters.visible_height : FreeItem::getVisibleHeight();
}

void CarryItem::alignToSurface(const Ogre::Vector3& normal) {
    if (mSpec && mSpec->dropParameters.groundAlign)
        rotateLocalAxisTo(normal, mSpec->dropParameters.on_ground_up);
}

void CarryItem::write(std::ostream& out) const {
    FreeItem::write(out);
    writeUInt32(out, uint32_t(mId));
}

void CarryItem::read(std::istream& in) {
    FreeItem::read(in, false);
    uint32_t id = 0;
    readUInt32(in, id, false);
    // An id above 2147483647 turns negative here, and setId then keeps the present one.
    setId(int32_t(id));
}

void CarryItem::onStop() {
    if (mSpec && mSpec->dropParameters.groundAlign)
        alignToSurface(getContactNormal());
}

const SoundTable& CarryItem::getSoundTable() const {
    return mSpec ? mSpec->dropParameters.impactSounds : FreeItem::getSoundTable();
}

void CarryItem::reserveFor(const std::string& playerName) {
    startReservation(playerName, mSpec ? mSpec->dropParameters.player_death_drop_owner_lock_time : -1.0f);
}
