/*
 * Draws items by weight from the lists of a soldier group, or from the whole carry item table for
 * backpacks, and writes kinds and amounts into a person's slots. An index of -1 means that nothing
 * could be chosen. Kinds have to be set before amounts, since setting a grenade or carry item
 * replaces the whole slot, amount included. Buying only raises the amounts of kinds already held.
 */
#include "game/Game.h"

#include "config/SoldierGroup.h"
#include "core/RandomGenerator.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "items/ItemKey.h"
#include "soldiers/Person.h"

#include <cmath>

// Equipment of new soldiers: which item of a slot a soldier gets (a weighted
// draw among what his group may use and his authority allows), how many of
// each, and what a respawning player buys with his job points.

namespace {

// Walks a definition list over the entries a soldier may get: the wanted
// slot (any for a negative one), a capacity above 0 at his authority, and,
// unless all are included, the respawn permission.
template <typename Spec>
class ItemSpecChooser {
public:
    // The list is kept by reference and must outlive the chooser. The cursor is moved to the first
    // passing entry at once, so atEnd can be true right after construction.
    ItemSpecChooser(const std::vector<Spec*>& list, float authority, bool includeAll, int32_t slot)
        : mList(list), mAuthority(authority), mIncludeAll(includeAll), mSlot(slot) {
        skipFailing();
    }

    bool atEnd() const { return mCursor >= mList.size(); }
    // Valid only while atEnd is false; the index is not checked here.
    const Spec* current() const { return mList[mCursor]; }
    void advance() {
        ++mCursor;
        skipFailing();
    }
    void rewind() {
        mCursor = 0;
        skipFailing();
    }

private:
    bool passes(const Spec* spec) const {
        if (!spec)
            return false;
        if (mSlot >= 0 && spec->getSlot() != mSlot)
            return false;
        // Items the soldier could hold none of are dropped before weighing, so they take no share
        // of the draw.
        if (spec->getCapacityLevels().lookup(mAuthority).value <= 0)
            return false;
        return mIncludeAll || spec->commonness.can_respawn_with;
    }
    // Each cursor move ends here, which keeps the rule that the cursor rests on a passing,
    // non-null entry or at the end of the list.
    void skipFailing() {
        while (mCursor < mList.size() && !passes(mList[mCursor]))
            ++mCursor;
    }

    const std::vector<Spec*>& mList;
    size_t mCursor = 0;
    float mAuthority;
    bool mIncludeAll;
    int32_t mSlot;
};

// An item is drawn with the probability of its weight among the eligible
// ones; -1 when no eligible item weighs anything.
template <typename Spec>
int32_t chooseWeighted(const std::vector<Spec*>& list, int32_t slot, float authority, bool includeAll) {
    // Two passes use the same filter: the first sums the weights, the second finds the entry the
    // draw falls in. With weights 1 and 3 the total is 4; a draw of 2.5 is not below 1 but is
    // below 4, so the second item is taken.
    ItemSpecChooser<Spec> chooser(list, authority, includeAll, slot);
    float total = 0.0f;
    for (; !chooser.atEnd(); chooser.advance()) {
        if (chooser.current()->commonness.value > 0.0f)
            total += chooser.current()->commonness.value;
    }
    if (!(total > 0.0f))
        return -1;
    const float draw = randomRange(0.0f, total);
    float running = 0.0f;
    for (chooser.rewind(); !chooser.atEnd(); chooser.advance()) {
        // Entries without weight are left out as in the first pass, so the running sum ends at the
        // same total.
        const float weight = chooser.current()->commonness.value;
        if (!(weight > 0.0f))
            continue;
        running += weight;
        if (draw < running)
            return chooser.current()->getIndex();
    }
    // Reached when the draw is not below the full sum, so a draw equal to the total gives no item.
    return -1;
}

const SoldierGroup* groupForChoice(const Game& game, int32_t factionId, int32_t soldierGroupId) {
    const Faction* faction = game.getRegistry().getFaction(factionId);
    return faction ? faction->getSoldierGroup(soldierGroupId) : nullptr;
}

}  // namespace

int32_t Game::chooseWeapon(int32_t factionId, int32_t soldierGroupId, int32_t slot, float authority,
                           bool includeAll) {
    const SoldierGroup* group = groupForChoice(*this, factionId, soldierGroupId);
    return group ? chooseWeighted(group->getWeapons(), slot, authority, includeAll) : -1;
}

int32_t Game::chooseGrenade(int32_t factionId, int32_t soldierGroupId, int32_t slot, float authority,
                            bool includeAll) {
    const SoldierGroup* group = groupForChoice(*this, factionId, soldierGroupId);
    return group ? chooseWeighted(group->getProjectiles(), slot, authority, includeAll) : -1;
}

int32_t Game::chooseCarryItem(int32_t factionId, int32_t soldierGroupId, int32_t slot, float authority,
                              bool includeAll) {
    const SoldierGroup* group = groupForChoice(*this, factionId, soldierGroupId);
    return group ? chooseWeighted(group->getCarryItems(), slot, authority, includeAll) : -1;
}

int32_t Game::chooseBackpackCarryItem(int32_t slot) {
    // Authority 1 and the include-all flag lift the respawn restriction, but an item still needs a
    // capacity above 0 at that authority.
    return chooseWeighted(contentTables->getCarryItemSpecs(), slot, 1.0f, true);
}

void Game::equipPerson(Person* person) {
    const int32_t factionId = person->getFactionId();
    const int32_t groupId = person->getSoldierGroupId();
    const float authority = person->getAuthority();
    person->setPrimaryWeapon(chooseWeapon(factionId, groupId, 0, authority, true));
    person->setSecondaryWeapon(chooseWeapon(factionId, groupId, 1, authority, true));
    ItemSlot grenade;
    grenade.setIndex(chooseGrenade(factionId, groupId, 0, authority, true));
    person->setGrenadeSlot(grenade);
    ItemSlot carryItem;
    // The carry item is drawn from definition slot 1 but stored in the person's slot 4; the two
    // numberings differ.
    carryItem.setIndex(chooseCarryItem(factionId, groupId, 1, authority, true));
    person->setItemSlot(4, carryItem);

    const SoldierGroup* group = person->getSoldierGroup();
    if (!group)
        return;
    for (const auto& entry : group->getItemClassExistence()) {
        // The roll comes before the range check, so entries with an unusable slot also take a
        // random number. A chance of 0.3 passes for draws below 0.3.
        const bool rolled = entry.second > randomUnit();
        // Only the five item slots carry amounts.
        if (!rolled || entry.first < 0 || entry.first >= SOLDIER_SLOT_COUNT)
            continue;
        const int32_t capacity = person->getItemSlotCapacity(entry.first);
        ItemSlot slot = person->getItemSlot(entry.first);
        // With capacity 3 a non-negative random number gives 1 to 3. A capacity of 0 or less is
        // stored as it is, which also avoids a modulo by zero.
        slot.amount = capacity > 0 ? 1 + randomInt() % capacity : capacity;
        person->setItemSlot(entry.first, slot);
    }
}

void Game::addBackpackItem(Person* person) {
    const SoldierGroup* group = person->getSoldierGroup();
    const float draw = randomUnit();
    if (!group || !(group->getBackpackItemProbability() > draw) || contentTables->getCarryItemSpecs().empty())
        return;
    const int32_t index = chooseBackpackCarryItem(0);
    if (index >= 0)
        person->getBackpack().add(ItemKey(3, index));
}

namespace {

// One more of the slot's item when the slot holds a kind, is below half its
// capacity (rounded up) and the points pay for it.
bool buyOneMore(Person* person, int32_t type, const ItemSpecification* spec, float& points) {
    ItemSlot slot = person->getItemSlot(type);
    if (slot.index < 0 || !spec)
        return false;
    // Capacity 5 gives 3, so buying goes on from amounts 0, 1 and 2 and stops at 3; capacity 1
    // still allows one item.
    const float half = std::ceil(float(person->getItemSlotCapacity(type)) * 0.5f);
    if (!(float(slot.amount) < half) || points < spec->getBuyPrice())
        return false;
    ++slot.amount;
    points -= spec->getBuyPrice();
    person->setItemSlot(type, slot);
    return true;
}

}  // namespace

void Game::buyItemsWithJobPoints(Person* person) {
    float points = person->getJobPoints();
    // The primary weapon is charged before the refills. If the points do not cover it, nothing is
    // deducted and all of them remain for the refills.
    if (const WeaponSpec* primary = contentTables->getWeaponSpec(person->getPrimaryWeaponIndex())) {
        if (points >= primary->getBuyPrice())
            points -= primary->getBuyPrice();
    }
    bool bought = true;
    // Each round tries one item of each kind, which spreads the points instead of filling one slot
    // first. The |= operator does not short-circuit, so a purchase does not suppress the later
    // ones. With 5 points and a price of 2 each, the grenade and the secondary weapon are bought,
    // 1 point is left, and the next round buys nothing and ends the loop.
    while (bought) {
        bought = false;
        bought |= buyOneMore(person, 2, contentTables->getProjectileSpec(person->getGrenadeSlot().index), points);
        bought |= buyOneMore(person, 1, contentTables->getWeaponSpec(person->getSecondaryWeaponSlot().index), points);
        bought |= buyOneMore(person, 4, contentTables->getCarryItemSpec(person->getCarryItemSlot().index), points);
    }
    person->setJobPoints(points);
}
