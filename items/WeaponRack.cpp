/*
 * Sells a soldier group's weapons, grenades and carry items to one customer for RP and takes
 * equipment back for the price that getPrice gives. listKeys orders the offer for display, while
 * isAvailable checks a single item before a purchase. A plain purchase goes through takeOut, which
 * charges the full price; one that replaces equipment goes through removeForEquip, which can
 * charge just the difference. In that case tradeInCounted tells the later buyBack, reached through
 * the after-equip policy, to take the old item without paying for it again.
 */
#include "items/WeaponRack.h"

#include "config/SoldierGroup.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "game/facets/GameServices.h"
#include "items/Grenade.h"
#include "items/ItemSlot.h"
#include "items/Weapon.h"
#include "items/WorldItemContainer.h"
#include "network/Interaction.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"

#include <algorithm>

namespace {

// Where each group of the offer starts in the sort order.
const float RACK_PRIMARY_BASE = 0.0f;
// The steps of 100000 keep the groups apart only while prices stay from 0 to below one step: a
// primary weapon costing 100000 or more would sort among the secondary ones.
const float RACK_SECONDARY_BASE = 100000.0f;
const float RACK_GRENADE_BASE = 200000.0f;
const float RACK_CARRIED_BASE = 300000.0f;
const float RACK_UNSLOTTED_BASE = 400000.0f;

struct RackEntry {
    ItemKey key;
    float sortValue;
};

// Tolerates null entries in the list and compares definition indices, not pointers.
template <typename Spec>
bool listsIndex(const std::vector<Spec*>& list, int32_t index) {
    return std::any_of(list.begin(), list.end(),
                       [index](const Spec* spec) { return spec && spec->getIndex() == index; });
}

// A negative amount charges the customer, a positive one pays him. Without a game or an
// interaction nothing changes.
void awardRackRp(GameServices* game, Character* customer, float amount) {
    if (Interaction* interaction = game ? game->getRegistry().getInteraction() : nullptr)
        interaction->awardRp(customer, amount, false);
}

}  // namespace

// The weapon is still read after expireNow to build its pickup id, so the object has to outlive
// that call. A null weapon buys nothing back, yet the result is true.
bool AfterEquipStoreOldInWeaponRack::pickUpWeapon(PickupId&, Weapon* weapon) {
    if (weapon) {
        weapon->expireNow();
        rack.buyBack(makeWeaponPickupId(game, weapon));
    }
    return true;
}

bool AfterEquipStoreOldInWeaponRack::pickUpGrenade(PickupId&, Grenade* grenade) {
    if (grenade) {
        grenade->expireNow();
        rack.buyBack(makeGrenadePickupId(game, grenade));
    }
    return true;
}

bool AfterEquipStoreOldInWeaponRack::pickUpCarryItem(PickupId&, CarryItem*) {
    return false;
}

// Stored equipment is just a key with no object to expire, so an id built from that key goes
// straight to buyBack.
bool AfterEquipStoreOldInWeaponRack::pickUpStored(PickupId&, const ItemKey& key, int32_t sourceContainer) {
    rack.buyBack(makeStoredItemPickupId(game, key, sourceContainer, std::string(), Ogre::Vector3::ZERO));
    return true;
}

// The policy gets a reference to a rack that is still being built, so its constructor may only
// keep it. A copied rack's policy would still refer to the first rack.
WeaponRack::WeaponRack(GameServices* game, Character* customer, const std::string& name)
    : game(game), customer(customer), name(name), policy(game, *this) {}

// Starts from the person's own group and replaces it only when the faction knows the rack's name,
// so an unknown name falls back instead of emptying the offer.
const SoldierGroup* WeaponRack::findOfferGroup() const {
    const Person* person = customer ? customer->getPerson() : nullptr;
    if (!person)
        return nullptr;
    const SoldierGroup* group = person->getSoldierGroup();
    const Faction* faction = customer->getFaction();
    if (!name.empty() && faction) {
        const int32_t id = faction->findSoldierGroupId(name);
        if (id >= 0)
            group = faction->getSoldierGroup(id);
    }
    return group;
}

// Needs both a definition in stock and an entry in the group's list for that kind. Slots are not
// looked at, so an item that listKeys leaves out because of its slot can still count as available.
bool WeaponRack::isAvailable(int32_t kind, int32_t index) const {
    const SoldierGroup* group = findOfferGroup();
    if (!group || !game)
        return false;
    switch (kind) {
    case 0: {
        const WeaponSpec* spec = game->getContent().getWeaponSpec(index);
        return spec && listsIndex(group->getWeapons(), index) && spec->commonness.in_stock;
    }
    case 1: {
        const GrenadeSpec* spec = game->getContent().getProjectileSpec(index);
        return spec && listsIndex(group->getProjectiles(), index) && spec->commonness.in_stock;
    }
    case 3: {
        const CarryItemSpec* spec = game->getContent().getCarryItemSpec(index);
        return spec && listsIndex(group->getCarryItems(), index) && spec->commonness.in_stock;
    }
    default:
        return false;
    }
}

// Purchases, sales and trade-ins all take their price from here, which keeps them equal. With a
// multiplier of 2, a carry item of equip slot 5 priced 50 costs 100 and also brings 100.
float WeaponRack::getPrice(const PickupId& id) const {
    const ItemSpecification* spec = id.getSpecification();
    if (!spec)
        return 0.0f;
    float price = spec->getBuyPrice();
    if (id.getKind() == 3 && id.getEquipSlot() == 5 && game)
        price *= game->getMatchSettings().rp_multiplier;
    return price;
}

// The small additions only break ties between equal prices. At base 0 and price 20 the values are
// 20 for a plain weapon, 20.01 for a suppressed one, 20.1 for one that cannot be respawned with
// and 20.11 for both.
float WeaponRack::getSortValue(float base, bool canRespawnWith, bool suppressed, float price) {
    float value = price + base;
    value = value + (canRespawnWith ? 0.0f : 0.1f);
    if (suppressed)
        value = value + 0.01f;
    return value;
}

// Only checks and charges; handing the item over is left to the caller. RP equal to the price is
// enough.
bool WeaponRack::takeOut(const PickupId& id, bool) {
    const Person* person = customer ? customer->getPerson() : nullptr;
    if (!person || !isAvailableFor(id))
        return false;
    const float price = getPrice(id);
    if (person->getJobPoints() < price)
        return false;
    awardRackRp(game, customer, -price);
    return true;
}

void WeaponRack::sell(const PickupId& id, bool pay) {
    if (pay)
        awardRackRp(game, customer, getPrice(id));
    id.releaseEquippedWeapon(customer, game, false, false);
    reportItemDrop(game, customer, id, WEAPON_RACK_CONTAINER);
}

bool WeaponRack::store(const PickupId& id, bool) {
    sell(id, true);
    return true;
}

// Runs after removeForEquip when equipment was replaced; the flag set there stops the payment, but
// the item is still released and reported.
void WeaponRack::buyBack(const PickupId& id) {
    sell(id, !tradeInCounted);
}

bool WeaponRack::removeForEquip(const ItemKey& key, int32_t oldEquipmentTarget) {
    const Person* person = customer ? customer->getPerson() : nullptr;
    if (!person || !isAvailable(key.kind, key.index))
        return false;
    const PickupId bought = makeStoredItemPickupId(game, key, NO_ITEM_CONTAINER, std::string(), Ogre::Vector3::ZERO);
    const float price = getPrice(bought);
    float tradeIn = 0.0f;
    const int32_t slotType = bought.getEquipSlot();
    // The slot has to hold the old equipment at this point, since its worth is read from there. An
    // index of -1 means an empty slot and leaves the trade-in at 0.
    if (oldEquipmentTarget == WEAPON_RACK_CONTAINER && slotType >= 0 && slotType < NO_ITEM_CONTAINER) {
        const ItemSlot& slot = person->getItemSlot(slotType);
        if (slot.index != -1) {
            // The slot stores no kind, so the old item is priced as the same kind as the bought
            // one.
            const PickupId old = makeStoredItemPickupId(game, ItemKey(key.kind, slot.index), NO_ITEM_CONTAINER,
                                                        std::string(), Ogre::Vector3::ZERO);
            tradeIn = getPrice(old) * float(slot.amount);
        }
    }
    // With 50 RP, a price of 120 and a trade-in of 80, 10 RP remain, so the purchase passes and
    // the charge is 40. A trade-in above the price pays the customer the difference.
    if (person->getJobPoints() - price + tradeIn < 0.0f)
        return false;
    // Charged as one change, so that the RP floor cannot swallow part of
    // the trade-in.
    awardRackRp(game, customer, tradeIn - price);
    if (oldEquipmentTarget == WEAPON_RACK_CONTAINER)
        tradeInCounted = true;
    return true;
}

// The charge comes first, so a refused purchase collects nothing.
void WeaponRack::takeIntoEquipment(const ItemKey& key) {
    const PickupId purchase = makeStoredItemPickupId(game, key, WEAPON_RACK_CONTAINER, std::string(),
                                                     Ogre::Vector3::ZERO);
    if (customer && takeOut(purchase, false))
        customer->collectPickup(purchase);
}

// Appends to keys without clearing them. Sorting uses the plain buy price, without the multiplier
// that getPrice may apply.
void WeaponRack::listKeys(std::vector<ItemKey>& keys) {
    const SoldierGroup* group = findOfferGroup();
    if (!group)
        return;
    std::vector<RackEntry> entries;
    for (const WeaponSpec* spec : group->getWeapons()) {
        if (!spec || !spec->commonness.in_stock || (spec->getSlot() != 0 && spec->getSlot() != 1))
            continue;
        const float base = spec->getSlot() == 0 ? RACK_PRIMARY_BASE : RACK_SECONDARY_BASE;
        entries.push_back({ItemKey(0, spec->getIndex()),
                           getSortValue(base, spec->commonness.can_respawn_with, spec->suppressed,
                                        spec->getBuyPrice())});
    }
    for (const GrenadeSpec* spec : group->getProjectiles()) {
        if (!spec || !spec->commonness.in_stock || spec->getSlot() != 0)
            continue;
        entries.push_back({ItemKey(1, spec->getIndex()),
                           getSortValue(RACK_GRENADE_BASE, spec->commonness.can_respawn_with, false,
                                        spec->getBuyPrice())});
    }
    for (const CarryItemSpec* spec : group->getCarryItems()) {
        if (!spec || !spec->commonness.in_stock || (spec->getSlot() != 0 && spec->getSlot() != 1))
            continue;
        const float base = spec->getSlot() == 1 ? RACK_CARRIED_BASE : RACK_UNSLOTTED_BASE;
        entries.push_back({ItemKey(3, spec->getIndex()),
                           getSortValue(base, spec->commonness.can_respawn_with, false, spec->getBuyPrice())});
    }
    // The stable sort keeps the order of the group's lists for items with equal values.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RackEntry& a, const RackEntry& b) { return a.sortValue < b.sortValue; });
    for (const RackEntry& entry : entries)
        keys.push_back(entry.key);
}
