/*
 * Ties an item to the game it was set up with and to the visual object that shows it, and answers
 * faction questions for other code. The item owns its visual and passes world entry, updates and
 * visibility on to it. An item without a visual still works, as these calls then leave the visual
 * step out.
 */
#include "items/Item.h"

#include "app/headless/VisualObject.h"
#include "game/facets/GameServices.h"
#include "soldiers/Character.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

Item::Item() = default;

Item::~Item() {
    if (mVisualObject)
        mVisualObject->leaveWorld();
}

void Item::setup(const std::string& name, GameServices* game) {
    mName = name;
    mGame = game;
}

void Item::setVisualObject(Visual::Object* object) {
    mVisualObject.reset(object);
}

void Item::addToWorld() {
    if (mVisualObject)
        mVisualObject->enterWorld();
}

void Item::removeFromWorld() {
    if (mVisualObject)
        mVisualObject->leaveWorld();
}

void Item::updateVisual() {
    if (mVisualObject)
        mVisualObject->update();
}

void Item::setVisible(bool visible) {
    if (visible != mVisible && mVisualObject)
        mVisualObject->setVisible(visible);
    // Stored even without a visual object, so isVisible still answers with the last value set.
    mVisible = visible;
}

bool Item::isInView() const {
    return mVisualObject && mVisualObject->isInView();
}

bool matchesFactionRelation(int32_t mode, int32_t factionA, int32_t factionB) {
    if (mode == ANY_FACTION) {
        return true;
    }
    // Mode 1 with factions 0 and 2 matches, with 2 and 2 not; a mode outside 0 to 2 matches
    // nothing.
    return factionA == factionB ? mode == SAME_FACTION : mode == OTHER_FACTION;
}

bool areHostileFactions(int32_t factionA, int32_t factionB) {
    return factionA >= 0 && factionB >= 0 && factionA != factionB;
}

bool blockHasSoldiersOfOtherFaction(int32_t faction, int32_t blockIndex, const BlockGrid* grid) {
    const WorldBlock* block = grid ? grid->getBlockByIndex(blockIndex) : nullptr;
    if (!block)
        return false;
    for (const Character* character : block->getCharacters()) {
        if (character && !character->isDead() && !character->isInVehicle() && character->getFactionId() != faction)
            return true;
    }
    return false;
}
