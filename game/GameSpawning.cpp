/*
 * Decides where a faction's soldiers may appear at the moment and builds them there.
 * getSpawnPositions gathers the points that pass isSpawnPointUsable; spawnReinforcement draws one
 * of them and a soldier group and hands both to spawnSoldier. createSpawnedPerson does the
 * building for it: it makes the person, fills the slots and puts a virtual character into the
 * block, and spawnSoldier then equips the person, turns the block's virtual characters real if the
 * block is active, and reports the spawn. With a person from before, carryItemsOver fills the
 * slots instead of a fresh weapon choice.
 */
#include "game/Game.h"

#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/RandomGenerator.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "metagame/MetaGameInterface.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/VirtualCharacter.h"
#include "world/World.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <algorithm>

// Soldiers entering the battle: which spawn points serve a faction now, AI
// reinforcements, and the new person of any spawned soldier with what it
// carries over from the one before.

namespace {

// Enemies this near a point (x-z) keep soldiers from appearing there.
const float SPAWN_ENEMY_DISTANCE_SQUARED = 45.0f * 45.0f;
// The same for virtual leaders, by |dx| + |dz|.
const float SPAWN_VIRTUAL_ENEMY_DISTANCE = 67.5f;

// Follows what an item turns into when used up, as far as definitions go. A
// loop in the content ends after as many steps as there are definitions.
template <typename Spec>
int32_t followTransformChain(int32_t index, const std::vector<Spec*>& specs) {
    // If 3 turns into 5 and 5 into nothing (-1), then 3 gives 5. If 5 turned back into 3 in a list
    // of six, the walk would stop after six steps, on 3 again.
    for (size_t step = 0; step < specs.size(); ++step) {
        // An index that has no definition is handed back as it is, so an empty slot's -1 stays -1.
        if (index < 0 || size_t(index) >= specs.size() || !specs[size_t(index)])
            return index;
        const int32_t next = specs[size_t(index)]->transformTargetIndex;
        if (next < 0 || next == index)
            return index;
        index = next;
    }
    return index;
}

template <typename Spec>
bool isIndexInSpecList(int32_t index, const std::vector<Spec*>& list) {
    for (const Spec* spec : list) {
        if (spec && spec->getIndex() == index)
            return true;
    }
    return false;
}

// The index when a respawning player may take the item again, -1 when its
// definition forbids it; an index without a definition unchanged.
template <typename Spec>
int32_t filterRespawnable(int32_t index, Spec* spec) {
    if (!spec)
        return index;
    return spec->commonness.can_respawn_with ? index : -1;
}

// The new slot takes the old amount when it holds the same kind.
void copyItemSlotAmount(const Person* oldPerson, Person* newPerson, int32_t type) {
    ItemSlot slot = newPerson->getItemSlot(type);
    const ItemSlot& old = oldPerson->getItemSlot(type);
    // Compared by lastIndex, so a slot that has just been given another kind keeps its own amount.
    if (slot.lastIndex == old.lastIndex) {
        slot.amount = old.amount;
        newPerson->setItemSlot(type, slot);
    }
}

void clearItemSlotAmount(Person* person, int32_t type) {
    ItemSlot slot = person->getItemSlot(type);
    // Only the amount goes to zero; the slot still remembers which item it is for.
    slot.amount = 0;
    person->setItemSlot(type, slot);
}

// Steps a respawning person's slots, stash and backpack over from the person
// before: the same items with keep items, else what may be taken again (or
// a new choice), paid for with job points.
void carryItemsOver(Game& game, Person* person, Person* oldPerson, const SoldierGroup* group, bool keepItems) {
    // These are read from the new person, so the faction, group and authority must be set on it
    // before this call.
    const int32_t factionId = person->getFactionId();
    const int32_t groupId = person->getSoldierGroupId();
    const float authority = person->getAuthority();
    const bool randomize = game.getMatchSettings().randomize_respawn_items;
    static const std::vector<WeaponSpec*> NO_WEAPONS;
    static const std::vector<GrenadeSpec*> NO_GRENADES;
    static const std::vector<CarryItemSpec*> NO_CARRY_ITEMS;
    // Without a group the lists are empty. No old item then counts as one the soldier may take
    // again, and new choices are made.
    const std::vector<WeaponSpec*>& groupWeapons = group ? group->getWeapons() : NO_WEAPONS;
    const std::vector<GrenadeSpec*>& groupGrenades = group ? group->getProjectiles() : NO_GRENADES;
    const std::vector<CarryItemSpec*>& groupCarryItems = group ? group->getCarryItems() : NO_CARRY_ITEMS;
    // What a respawning soldier may take again of what he had last.
    auto respawnableWeapon = [&](int32_t last) {
        // A weapon that turned into another one is judged by what it became: if 7 ends as 9, then
        // 9 must be allowed for respawning and be in the group's list. Otherwise the result is -1,
        // which asks for a new choice.
        const int32_t chained = followTransformChain(last, game.getContent().getWeaponSpecs());
        const int32_t index = filterRespawnable(chained, game.getContent().getWeaponSpec(chained));
        return isIndexInSpecList(index, groupWeapons) ? index : -1;
    };
    person->setSquadConfigIndex(oldPerson->getSquadConfigIndex());
    if (keepItems)
        logVerbose("spawning as old");
    logVerbose("old person primary weapon item count " + std::to_string(oldPerson->getPrimaryWeaponSlot().amount));

    const ItemSlot& oldPrimary = oldPerson->getPrimaryWeaponSlot();
    // Even with keep items, a slot whose amount is 0 goes through the respawn rules like any
    // other.
    int32_t primary = keepItems && oldPrimary.amount != 0 ? oldPrimary.lastIndex : respawnableWeapon(oldPrimary.lastIndex);
    // Random respawn items replace a kept weapon too. When players are not to spawn with items, -1
    // leaves the primary slot without a weapon.
    if (randomize || primary == -1)
        primary = game.getMatchSettings().spawn_players_with_items ? game.chooseWeapon(factionId, groupId, 0, authority, false) : -1;
    person->setPrimaryWeapon(primary);
    // Unlike the other slots, the primary has no branch that clears its amount: without keep items
    // it stays as setPrimaryWeapon left it.
    if (keepItems)
        copyItemSlotAmount(oldPerson, person, 0);

    const ItemSlot& oldSecondary = oldPerson->getSecondaryWeaponSlot();
    int32_t secondary =
        keepItems && oldSecondary.amount != 0 ? oldSecondary.index : respawnableWeapon(oldSecondary.lastIndex);
    if (randomize || secondary == -1)
        secondary = game.chooseWeapon(factionId, groupId, 1, authority, false);
    person->setSecondaryWeapon(secondary);
    if (keepItems)
        copyItemSlotAmount(oldPerson, person, 1);
    else
        clearItemSlotAmount(person, 1);

    // This is a copy of the old slot, old amount included. Whether that amount stays is settled
    // only after the slot is set, by the copy or the clearing below.
    ItemSlot grenade = oldPerson->getGrenadeSlot();
    if (!keepItems) {
        const int32_t index =
            filterRespawnable(grenade.lastIndex, game.getContent().getProjectileSpec(grenade.lastIndex));
        // A lastIndex of -1 marks a grenade that may not be taken again and leads into the new
        // choice below.
        grenade.lastIndex = isIndexInSpecList(index, groupGrenades) ? index : -1;
    }
    if (randomize || grenade.lastIndex < 0) {
        grenade.lastIndex = -1;
        grenade.setIndex(game.chooseGrenade(factionId, groupId, 0, authority, false));
    }
    person->setGrenadeSlot(grenade);
    if (keepItems)
        copyItemSlotAmount(oldPerson, person, 2);
    else
        clearItemSlotAmount(person, 2);

    ItemSlot carryItem = oldPerson->getCarryItemSlot();
    if (!keepItems) {
        // Carried items follow their transform chain as weapons do; grenades above are judged by
        // their last index directly.
        const int32_t chained = followTransformChain(carryItem.lastIndex, game.getContent().getCarryItemSpecs());
        const int32_t index = filterRespawnable(chained, game.getContent().getCarryItemSpec(chained));
        carryItem.lastIndex = isIndexInSpecList(index, groupCarryItems) ? index : -1;
    }
    if (randomize)
        carryItem.lastIndex = -1;
    // The last item is put back as the current one, so a slot whose two indices had parted agrees
    // again. Only a slot without a last item gets a new choice.
    if (carryItem.lastIndex >= 0)
        carryItem.index = carryItem.lastIndex;
    else
        carryItem.setIndex(game.chooseCarryItem(factionId, groupId, 1, authority, false));
    // The slot types used here are 0 for the primary weapon, 1 for the secondary, 2 for grenades
    // and 4 for the carried item.
    person->setItemSlot(4, carryItem);
    if (keepItems)
        copyItemSlotAmount(oldPerson, person, 4);
    else
        clearItemSlotAmount(person, 4);

    // The stash is carried over with or without keep items. Clearing it first keeps anything
    // already in it from being added to the old content.
    person->getStash().clear();
    for (const ItemKey& key : oldPerson->getStash().getItems())
        person->getStash().add(key);
    if (keepItems) {
        person->getBackpack().clear();
        for (const ItemKey& key : oldPerson->getBackpack().getItems())
            person->getBackpack().add(key);
        // This must come after the last read from the old person, whose slots are used by
        // reference above. Without it both persons would hold the same items.
        oldPerson->emptyItems();
    } else {
        // Buying comes last, after the secondary, grenade and carried item amounts were set to
        // zero, so that what is bought is not cleared again.
        game.buyItemsWithJobPoints(person);
    }
}

}  // namespace

bool Game::isSpawnPointUsable(const SpawnPoint& point, int32_t factionId, bool requireMapFaction) const {
    if (!point.isUsable())
        return false;
    const Ogre::Vector3 position = point.getPosition();
    WorldBlock* block = blockGrid->getBlockAt(position);
    if (!block)
        return false;
    const GovernArea* base = block->getGovernArea();
    // On ground that belongs to no base the owner is given as -1.
    if (!point.isFaction(factionId, base ? base->getOwnerId() : -1))
        return false;
    // A faction that is not in the registry is not refused here; only a known one can have its
    // spawning switched off.
    if (const Faction* faction = objectRegistry->getFaction(factionId)) {
        if (!faction->getSoldierSpawnability())
            return false;
    }
    if (requireMapFaction && !(base && base->getMapFactionIndex() >= 0))
        return false;
    // An attack on the own base within two grid steps closes its points.
    if (base && base->getOwnerId() == factionId && base->isUnderAttack() && base->isNear(block, 1))
        return false;

    // When team kills score, soldiers of the own faction near the point close it just as enemies
    // do.
    const bool anybodyIsEnemy = matchSettings.team_kills_as_score;
    int32_t column = 0;
    int32_t row = 0;
    block->getGridIndex(column, row);
    int32_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
    blockGrid->getBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, 1);
    for (int32_t c = firstColumn; c <= lastColumn; ++c) {
        for (int32_t r = firstRow; r <= lastRow; ++r) {
            const WorldBlock* near = blockGrid->getBlock(c, r);
            if (!near)
                continue;
            if (near->isActive()) {
                for (const Character* character : near->getCharacters()) {
                    if (character->isDead() || (!anybodyIsEnemy && character->getFactionId() == factionId))
                        continue;
                    const Ogre::Vector3 at = character->getPosition();
                    const float dx = at.x - position.x;
                    const float dz = at.z - position.z;
                    // Height plays no part. An enemy 30 off on both axes gives 1800, below 2025,
                    // and closes the point; 40 and 30 give 2500 and do not.
                    if (dx * dx + dz * dz < SPAWN_ENEMY_DISTANCE_SQUARED)
                        return false;
                }
            } else {
                // Inactive blocks are tested by their leaders alone, with a wider limit that
                // covers for it: 67.5 by |dx| + |dz| is a straight distance of 67.5 along an axis
                // and about 47.7 on the diagonal, so it does not fall below the 45 used for
                // characters.
                for (const VirtualCharacter* leader : near->getVirtualLeaders()) {
                    if (leader->isDead() || (!anybodyIsEnemy && leader->getFactionId() == factionId))
                        continue;
                    if (lengthXZManhattan(leader->getPosition() - position) < SPAWN_VIRTUAL_ENEMY_DISTANCE)
                        return false;
                }
            }
        }
    }
    return true;
}

void Game::collectSpawnPositions(int32_t factionId, std::vector<Ogre::Vector3>& out, bool requireMapFaction,
                                 bool includeDisabled) const {
    for (const StaticSpawnPoint& point : objectRegistry->getStaticSpawnPoints()) {
        if (isSpawnPointUsable(point, factionId, requireMapFaction))
            out.push_back(point.getPosition());
    }
    // Mobile points can be switched off. includeDisabled lifts only that condition; the remaining
    // tests still apply.
    for (const MobileSpawnPoint& point : objectRegistry->getMobileSpawnPoints()) {
        if ((includeDisabled || point.isEnabled()) && isSpawnPointUsable(point, factionId, requireMapFaction))
            out.push_back(point.getPosition());
    }
}

void Game::getSpawnPositions(int32_t factionId, std::vector<Ogre::Vector3>& out, bool preferMapFactionBases,
                             bool includeDisabled) const {
    if (preferMapFactionBases) {
        // The vector may already hold positions, so success is measured by growth and not by being
        // non-empty.
        const size_t before = out.size();
        collectSpawnPositions(factionId, out, true, includeDisabled);
        if (out.size() > before)
            return;
    }
    // Reached with the preference on only when the first pass added nothing, so no point is listed
    // twice.
    collectSpawnPositions(factionId, out, false, includeDisabled);
}

void Game::spawnReinforcement(int32_t factionId) {
    std::vector<Ogre::Vector3> positions;
    getSpawnPositions(factionId, positions, false, false);
    if (positions.empty())
        return;
    // The early return above keeps the remainder from dividing by zero. The cast comes before it
    // so that a negative random number still gives a valid index.
    const Ogre::Vector3 position = positions[size_t(randomInt()) % positions.size()];
    const Faction* faction = objectRegistry->getFaction(factionId);
    SoldierGroup* group = faction ? faction->pickSoldierGroup() : nullptr;
    if (group)
        spawnSoldier(factionId, group, nullptr, position);
}

// The result is that of the spawn event. It is also false when there is no metagame interface,
// although the soldier has then been created and placed.
bool Game::spawnSoldier(int32_t factionId, SoldierGroup* group, Person* oldPerson, const Ogre::Vector3& position) {
    if (!group)
        return false;
    if (group->getModels().empty()) {
        // Warned about when the content loaded: such a group fields nobody.
        return false;
    }
    // Both values are drawn anew from the group, even when there is a person from before; that
    // person's own authority and job points are not carried over here.
    const float authority = group->getXpDistribution().pick();
    const float jobPoints = group->getRpDistribution().pick();
    Person* person = createSpawnedPerson(factionId, group, authority, jobPoints, oldPerson, position, false);
    if (!person)
        return false;
    equipPerson(person);
    addBackpackItem(person);
    // The block is asked of the person because createSpawnedPerson shifts the position a little,
    // which can carry it over a block border.
    WorldBlock* block = person->getWorldBlock();
    // The soldier was added as a virtual character, while an active block is worked with through
    // its real characters. Without this step the tests that read an active block's characters
    // would miss the newcomer.
    if (block && block->isActive())
        block->materializeAll(nullptr);
    MetaGameInterface* metagame = getMetaGameInterface();
    return metagame && metagame->sendCharacterSpawnEvent(person);
}

Person* Game::createSpawnedPerson(int32_t factionId, SoldierGroup* group, float authority, float jobPoints,
                                  Person* oldPerson, const Ogre::Vector3& position, bool keepItems) {
    // Without a world the size is 0, and the limits below then turn both coordinates into -10.
    const float size = blockGrid->getWorld() ? blockGrid->getWorld()->getSize() : 0.0f;
    Ogre::Vector3 at = position;
    // The shift keeps soldiers who use the same point from standing on one spot.
    at.x += 2.0f * randomSigned();
    at.z += 2.0f * randomSigned();
    // Holds the soldier 10 inside the border: in a world of size 1024 an x of 5 becomes 10 and
    // 1020 becomes 1014.
    at.x = std::min(std::max(at.x, 10.0f), size - 10.0f);
    at.z = std::min(std::max(at.z, 10.0f), size - 10.0f);
    WorldBlock* block = blockGrid->getBlockAt(at);
    if (!block)
        return nullptr;

    // Created only once the block is known, so the failure above leaves no person without a place
    // in the registry.
    Person* person = objectRegistry->createPerson();
    person->setFactionId(factionId);
    person->setSoldierGroup(group ? group->getId() : 0);
    person->setAuthority(authority);
    person->setJobPoints(jobPoints);
    if (oldPerson) {
        person->setSquadSizeSetting(oldPerson->getSquadSizeSetting());
        person->setMaxAuthorityReached(oldPerson->getMaxAuthorityReached());
    } else {
        person->setSquadSizeSetting(-1);
    }
    // The name survives only together with the items. Any other soldier is named from the group,
    // and one without a group keeps the name it was created with.
    if (oldPerson && keepItems)
        person->setName(oldPerson->getName());
    else if (group)
        person->setName(group->pickRandomName());

    if (!oldPerson) {
        person->setPrimaryWeapon(chooseWeapon(factionId, person->getSoldierGroupId(), 0, authority, true));
    } else {
        // Faction, group, authority and job points are set by now, as this call and the buying
        // inside it work from the new person.
        carryItemsOver(*this, person, oldPerson, group, keepItems);
    }

    VirtualCharacter* character = new VirtualCharacter();
    character->bind(blockGrid.get(), this);
    character->setPerson(person);
    character->setPosition(at);
    // From here on the block holds the character; nothing in this method deletes it.
    block->addVirtualCharacter(character);
    return person;
}

