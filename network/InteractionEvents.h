/*
 * Declares small value structs that each carry one recorded operation, together with the single
 * list that takes their fields to bytes and back. Operations fill them by brace initialisation, as
 * in AwardXpEvent{character, amount}, so the order of the members matters to those callers too.
 * Because both directions walk the same list, a change of order or width reaches writer and reader
 * together. The lists pass values without names, though, so a stream written with another list
 * cannot be matched to this one. Objects are held as raw pointers, which the events do not free.
 */
#pragma once

#include "items/PickupId.h"
#include "network/EventFields.h"

#include <OgreColourValue.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>

// Each replicated event's fields in wire order, with the preset a replay
// keeps for a field cut off by the stream's end. The faction that a comms,
// player data, loss, win or call event acts on and the sync ids are preset
// to -1, which names nothing: 0 would name faction 0 (a cut comms event
// would switch its comms off) or another object. `fields` is walked by the
// recorder's EventWriter and by the replay's EventReader; `replay` applies
// a read event through the operation that recorded it. Events whose bytes
// are another record's own serialisation (persons, settings, statistics,
// resources, markers, users) keep their own writer and reader in the
// operation's source.

struct FireBulletEvent {
    static constexpr Interaction::Code CODE = Interaction::FIRE_BULLET;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Vector3 direction = Ogre::Vector3::ZERO;
    Character* shooter = nullptr;
    int32_t weaponIndex = 0;
    // E is deduced, so the same list accepts a const event as well as one that is still to be
    // filled in, and V decides what is done with each value.
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        // A value is known only by its place here. Swapping position and direction would still
        // compile, since both go through vec3, but it would change the meaning of the bytes.
        v.vec3(e.position); v.vec3(e.direction); v.character(e.shooter); v.indexByte(e.weaponIndex);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// The sync id comes last, so an event cut off right after weaponIndex still has its position,
// velocity, shooter and weapon, while grenadeSyncId stays at -1.
struct LaunchProjectileEvent {
    static constexpr Interaction::Code CODE = Interaction::LAUNCH_PROJECTILE;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Vector3 velocity = Ogre::Vector3::ZERO;
    Character* shooter = nullptr;
    int32_t weaponIndex = 0;
    int32_t grenadeSyncId = -1;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.vec3(e.position); v.vec3(e.velocity); v.character(e.shooter); v.indexByte(e.weaponIndex);
        v.i32(e.grenadeSyncId);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// Refers to an existing grenade by pointer, where LaunchProjectileEvent carries a bare sync id.
// The grenade leads the list, so a cut that leaves it null leaves the later fields at their
// presets too.
struct ThrowGrenadeEvent {
    static constexpr Interaction::Code CODE = Interaction::THROW_GRENADE;
    Grenade* grenade = nullptr;
    Character* thrower = nullptr;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Vector3 velocity = Ogre::Vector3::ZERO;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.grenade(e.grenade); v.character(e.thrower); v.vec3(e.position); v.vec3(e.velocity);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// Has no faction field: the caller is the only party it names. CreateCallEvent is the counterpart
// that names a faction and no caller.
struct RequestCallEvent {
    static constexpr Interaction::Code CODE = Interaction::REQUEST_CALL;
    Ogre::Vector3 target = Ogre::Vector3::ZERO;
    int32_t callIndex = 0;
    Character* caller = nullptr;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.vec3(e.target); v.i32(e.callIndex); v.character(e.caller);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

struct StabCharacterEvent {
    static constexpr Interaction::Code CODE = Interaction::STAB_CHARACTER;
    Character* victim = nullptr;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Vector3 direction = Ogre::Vector3::ZERO;
    Character* attacker = nullptr;
    // Travels as a full i32, unlike the index in FireBulletEvent, which goes through indexByte.
    // The preset of -1 cannot be a valid index, so it stays apart from weapon 0.
    int32_t weaponIndex = -1;
    // Last in the list, so an event that ends after weaponIndex is read as happening in combat.
    bool inCombat = true;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.character(e.victim); v.vec3(e.position); v.vec3(e.direction); v.character(e.attacker); v.i32(e.weaponIndex);
        v.flag(e.inCombat);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// Close to StabCharacterEvent but not interchangeable with it: there is a body part instead of a
// position, and the shooter is a Person, so the list has to use person and not character.
struct ShootCharacterEvent {
    static constexpr Interaction::Code CODE = Interaction::SHOOT_CHARACTER;
    Character* character = nullptr;
    // Sent through byte, so a new body part number has to stay within what that call can carry.
    int32_t bodyPart = 0;
    Ogre::Vector3 direction = Ogre::Vector3::ZERO;
    Person* shooter = nullptr;
    int32_t weaponIndex = -1;
    bool inCombat = true;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.character(e.character); v.byte(e.bodyPart); v.vec3(e.direction); v.person(e.shooter); v.i32(e.weaponIndex);
        v.flag(e.inCombat);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// Distance and radius stand side by side as plain floats. Exchanging them here or in a brace
// initialiser would compile without a word and swap the two.
struct BlastCharacterEvent {
    static constexpr Interaction::Code CODE = Interaction::BLAST_CHARACTER;
    Character* character = nullptr;
    Ogre::Vector3 direction = Ogre::Vector3::ZERO;
    float distance = 0.0f;
    float radius = 0.0f;
    Person* cause = nullptr;
    int32_t sourceKind = 0;
    int32_t specIndex = 0;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.character(e.character); v.vec3(e.direction); v.f32(e.distance); v.f32(e.radius); v.person(e.cause);
        v.byte(e.sourceKind); v.indexByte(e.specIndex);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// Names the vehicle that did it and carries no Person, unlike the blast and shot events.
struct RunOverCharacterEvent {
    static constexpr Interaction::Code CODE = Interaction::RUN_OVER_CHARACTER;
    Character* character = nullptr;
    Ogre::Vector3 push = Ogre::Vector3::ZERO;
    Vehicle* vehicle = nullptr;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.character(e.character); v.vec3(e.push); v.vehicle(e.vehicle);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// The object is named by number instead of by pointer, and the preset of -1 keeps a cut event from
// naming object 0.
struct DestroyStaticObjectEvent {
    static constexpr Interaction::Code CODE = Interaction::DESTROY_STATIC_OBJECT;
    int32_t objectId = -1;
    float distance = 0.0f;
    float radius = 0.0f;
    Ogre::Vector3 direction = Ogre::Vector3::ZERO;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.i32(e.objectId); v.f32(e.distance); v.f32(e.radius); v.vec3(e.direction);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// Four floats follow one another as range, distance, damage and impulse. The compiler cannot tell
// them apart, so callers and the list must keep exactly this order.
struct VehicleImpactEvent {
    static constexpr Interaction::Code CODE = Interaction::VEHICLE_IMPACT;
    Vehicle* vehicle = nullptr;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    float range = 0.0f;
    float distance = 0.0f;
    float damage = 0.0f;
    float impulse = 0.0f;
    Person* cause = nullptr;
    // Closes the list with a preset of true, so a stream that ends after the cause gives true, not
    // false.
    bool flag = true;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.vehicle(e.vehicle); v.vec3(e.position); v.f32(e.range); v.f32(e.distance); v.f32(e.damage); v.f32(e.impulse);
        v.person(e.cause); v.flag(e.flag);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// With a single field, an event cut off at once holds a null character, and the replay has nothing
// else to go by.
struct RefillGrenadesEvent {
    static constexpr Interaction::Code CODE = Interaction::REFILL_GRENADES;
    Character* character = nullptr;
    template <typename E, typename V> static void fields(E& e, V& v) { v.character(e.character); }
    bool replay(Interaction& to, GameServices& game) const;
};

struct RemoveCharacterEvent {
    static constexpr Interaction::Code CODE = Interaction::REMOVE_CHARACTER;
    Character* character = nullptr;
    template <typename E, typename V> static void fields(E& e, V& v) { v.character(e.character); }
    bool replay(Interaction& to, GameServices& game) const;
};

struct PlaceCharacterEvent {
    static constexpr Interaction::Code CODE = Interaction::PLACE_CHARACTER;
    Character* character = nullptr;
    // Both cell numbers start at -1, so a cut event does not point at column 0, row 0.
    int32_t column = -1;
    int32_t row = -1;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    // Null is a legal state of this field as well as its preset, so an event that ends after the
    // position reads the same as one with no vehicle.
    Vehicle* boundVehicle = nullptr;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.character(e.character); v.i32(e.column); v.i32(e.row); v.vec3(e.position); v.vehicle(e.boundVehicle);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

struct SpawnWeaponEvent {
    static constexpr Interaction::Code CODE = Interaction::SPAWN_WEAPON;
    int32_t weaponIndex = 0;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Vector3 velocity = Ogre::Vector3::ZERO;
    int32_t weaponSyncId = -1;
    // Preset to true, so a weapon whose event ends after the sync id is read as loaded. The text
    // after it then keeps its preset too.
    bool loaded = true;
    TextField reservedFor;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.indexByte(e.weaponIndex); v.vec3(e.position); v.vec3(e.velocity); v.i32(e.weaponSyncId); v.flag(e.loaded);
        v.text(e.reservedFor);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

struct SpawnVehicleEvent {
    static constexpr Interaction::Code CODE = Interaction::SPAWN_VEHICLE;
    int32_t vehicleIndex = 0;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    // Identity means no rotation. An all-zero quaternion would not be a rotation at all, so it
    // could not serve as the preset.
    Ogre::Quaternion orientation = Ogre::Quaternion::IDENTITY;
    int32_t spawnPointIndex = -1;
    // The preset here is 0 and not -1, so an event cut off before the owner reads as owned by
    // faction 0.
    int32_t ownerFactionId = 0;
    int32_t vehicleSyncId = -1;
    int32_t weaponSyncId = -1;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        // The vehicle's sync id goes before the weapon's. Both are i32, so only this order tells
        // them apart.
        v.indexByte(e.vehicleIndex); v.vec3(e.position); v.quat(e.orientation); v.i32(e.spawnPointIndex);
        v.i32(e.ownerFactionId); v.i32(e.vehicleSyncId); v.i32(e.weaponSyncId);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// The armed flag is preset to false and sits ahead of the holder, so an event cut off after the
// velocity reads as an unarmed grenade with no holder.
struct SpawnGrenadeEvent {
    static constexpr Interaction::Code CODE = Interaction::SPAWN_GRENADE;
    int32_t projectileIndex = 0;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Vector3 velocity = Ogre::Vector3::ZERO;
    bool armed = false;
    Character* holder = nullptr;
    int32_t grenadeSyncId = -1;
    TextField reservedFor;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.indexByte(e.projectileIndex); v.vec3(e.position); v.vec3(e.velocity); v.flag(e.armed); v.character(e.holder);
        v.i32(e.grenadeSyncId); v.text(e.reservedFor);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

struct SetBaseOwnerEvent {
    static constexpr Interaction::Code CODE = Interaction::SET_BASE_OWNER;
    GovernArea* base = nullptr;
    int32_t ownerFactionId = 0;
    // The owner goes through byte here but as an i32 in the vehicle events. That works because a
    // width has to agree only between the two directions of one event, which share this list.
    template <typename E, typename V> static void fields(E& e, V& v) { v.base(e.base); v.byte(e.ownerFactionId); }
    bool replay(Interaction& to, GameServices& game) const;
};

// Names a block by index and not a base by pointer. The preset of -1 is no valid index, so a cut
// event does not point at block 0.
struct NotifyBaseCombatEvent {
    static constexpr Interaction::Code CODE = Interaction::NOTIFY_BASE_COMBAT;
    int32_t blockIndex = -1;
    template <typename E, typename V> static void fields(E& e, V& v) { v.i32(e.blockIndex); }
    bool replay(Interaction& to, GameServices& game) const;
};

struct AnnounceEvent {
    static constexpr Interaction::Code CODE = Interaction::ANNOUNCE;
    TextField text;
    template <typename E, typename V> static void fields(E& e, V& v) { v.text(e.text); }
    bool replay(Interaction& to, GameServices& game) const;
};

// The machine id comes first. If the stream ends right after it, the replay calls setUserCharacter
// with a null character and firstSpawn false, and that method passes both on without a check.
struct SetUserCharacterEvent {
    static constexpr Interaction::Code CODE = Interaction::SET_USER_CHARACTER;
    int32_t machineId = -1;
    Character* character = nullptr;
    bool firstSpawn = false;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.i32(e.machineId); v.character(e.character); v.flag(e.firstSpawn);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// Carries the machine id and the character separately, so the sender can be null while the id
// still says which player it was.
struct ChatEvent {
    static constexpr Interaction::Code CODE = Interaction::CHAT;
    int32_t machineId = -1;
    Character* sender = nullptr;
    TextField text;
    // Sent after the text, so a message that ends there is read as kind 1.
    int32_t chatKind = 1;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.i32(e.machineId); v.character(e.sender); v.text(e.text); v.i32(e.chatKind);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

struct SetBaseCountdownEvent {
    static constexpr Interaction::Code CODE = Interaction::SET_BASE_COUNTDOWN;
    GovernArea* base = nullptr;
    // The preset lies below zero, which no remaining time can be, so it can be told apart from a
    // countdown that has just reached 0.
    float countdown = -1.0f;
    template <typename E, typename V> static void fields(E& e, V& v) { v.base(e.base); v.f32(e.countdown); }
    bool replay(Interaction& to, GameServices& game) const;
};

// All four fields vary in length, so the place of each one depends on everything before it. A
// field added in the middle shifts all that follow.
struct ChangeMapEvent {
    static constexpr Interaction::Code CODE = Interaction::CHANGE_MAP;
    TextField mapId;
    TextsField overlays;
    TextField contentId;
    IdsField contentItemIds;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.text(e.mapId); v.texts(e.overlays); v.text(e.contentId); v.ids(e.contentItemIds);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

struct ShowMessageEvent {
    static constexpr Interaction::Code CODE = Interaction::SHOW_MESSAGE;
    bool translate = false;
    TextField textKey;
    int32_t factionId = -1;
    // A message without a place sends no position: x below 0 stands for it.
    bool hasPosition = false;
    Ogre::Vector3 position = Ogre::Vector3(-1.0f, 0.0f, 0.0f);
    float priority = 1.0f;
    PairsField replacements;
    Character* speaker = nullptr;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        // The flag has to go before the position, because the reader needs its value to know
        // whether a position follows.
        v.flag(e.translate); v.text(e.textKey); v.i32(e.factionId); v.flag(e.hasPosition);
        // With hasPosition false the writer leaves the vector out and the reader goes straight on
        // to the priority. The event then keeps its preset of (-1, 0, 0), whose x below 0 marks a
        // message without a place. Sending the vector regardless would make the reader take its
        // bytes for the priority.
        if (e.hasPosition)
            v.vec3(e.position);
        v.priority(e.priority); v.pairs(e.replacements); v.character(e.speaker);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// A message without an addressee: compared with ShowMessageEvent it has no faction, place,
// priority or speaker, but adds a category.
struct NotifyEvent {
    static constexpr Interaction::Code CODE = Interaction::NOTIFY;
    bool translate = false;
    TextField textKey;
    PairsField replacements;
    TextField category;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.flag(e.translate); v.text(e.textKey); v.pairs(e.replacements); v.text(e.category);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

struct SetCommsEvent {
    static constexpr Interaction::Code CODE = Interaction::SET_COMMS;
    int32_t factionId = -1;
    bool enabled = false;
    // Preset to true while enabled is preset to false, so an event that ends after enabled still
    // asks for a report.
    bool report = true;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.byte(e.factionId); v.flag(e.enabled); v.flag(e.report);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// The sync id travels with the replacement so that the replay can give the new weapon the same
// number instead of making up its own.
struct ReplacePrimaryWeaponEvent {
    static constexpr Interaction::Code CODE = Interaction::REPLACE_PRIMARY_WEAPON;
    Character* character = nullptr;
    int32_t weaponIndex = 0;
    int32_t weaponSyncId = -1;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.character(e.character); v.byte(e.weaponIndex); v.i32(e.weaponSyncId);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// The preset amount of 0 makes a cut event harmless: awardXp returns on amounts this close to zero
// before it records or pays anything. A null character ends it in the same way.
struct AwardXpEvent {
    static constexpr Interaction::Code CODE = Interaction::AWARD_XP;
    Character* character = nullptr;
    float amount = 0.0f;
    template <typename E, typename V> static void fields(E& e, V& v) { v.character(e.character); v.f32(e.amount); }
    bool replay(Interaction& to, GameServices& game) const;
};

struct StunCharacterEvent {
    static constexpr Interaction::Code CODE = Interaction::STUN_CHARACTER;
    Character* character = nullptr;
    // A unit vector and not ZERO, so the direction handed to setStunned has length 1 even if the
    // stream ends after the character.
    Ogre::Vector3 direction = Ogre::Vector3::UNIT_X;
    // Read and passed back to stunCharacter, which records it but does not use it when it applies
    // the stun.
    Person* cause = nullptr;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.character(e.character); v.vec3(e.direction); v.person(e.cause);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// The shield is picked by its index on the character, so both sides must number a character's
// shields alike for the replay to hit the same one.
struct SpendWeaponShieldEvent {
    static constexpr Interaction::Code CODE = Interaction::SPEND_WEAPON_SHIELD;
    Character* character = nullptr;
    int32_t shieldIndex = 0;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.character(e.character); v.byte(e.shieldIndex);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// The item has its own visitor call, pickup, because it is more than a number or a pointer to a
// game object.
struct PickUpToBackpackEvent {
    static constexpr Interaction::Code CODE = Interaction::PICK_UP_TO_BACKPACK;
    Character* character = nullptr;
    LentField<PickupId> item;
    template <typename E, typename V> static void fields(E& e, V& v) { v.character(e.character); v.pickup(e.item); }
    bool replay(Interaction& to, GameServices& game) const;
};

// Starts like PickUpToBackpackEvent, then adds the container and a flag. The two extra fields have
// to stay at the end for a cut event to keep its character and item.
struct TransferItemsEvent {
    static constexpr Interaction::Code CODE = Interaction::TRANSFER_ITEMS;
    Character* character = nullptr;
    LentField<PickupId> item;
    int32_t targetContainer = 0;
    bool flag = false;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.character(e.character); v.pickup(e.item); v.byte(e.targetContainer); v.flag(e.flag);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// The slot keeps 5 if the stream ends after the item, so changing this preset changes how a cut
// event is replayed.
struct EquipItemEvent {
    static constexpr Interaction::Code CODE = Interaction::EQUIP_ITEM;
    Character* character = nullptr;
    LentField<PickupId> item;
    int32_t slot = 5;
    int32_t weaponSyncId = -1;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.character(e.character); v.pickup(e.item); v.byte(e.slot); v.i32(e.weaponSyncId);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// Has the same field list as AwardXpEvent, so only CODE tells the two apart. The amount already
// includes the match's multiplier, which giveReward applies before the award is recorded.
struct AwardRpEvent {
    static constexpr Interaction::Code CODE = Interaction::AWARD_RP;
    Character* character = nullptr;
    float amount = 0.0f;
    template <typename E, typename V> static void fields(E& e, V& v) { v.character(e.character); v.f32(e.amount); }
    bool replay(Interaction& to, GameServices& game) const;
};

// The layout of SpawnWeaponEvent without the loaded flag. Here the reservation follows the sync id
// directly, so the two lists cannot stand in for each other.
struct SpawnCarryItemEvent {
    static constexpr Interaction::Code CODE = Interaction::SPAWN_CARRY_ITEM;
    int32_t carryItemIndex = 0;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Vector3 velocity = Ogre::Vector3::ZERO;
    int32_t carryItemSyncId = -1;
    TextField reservedFor;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.indexByte(e.carryItemIndex); v.vec3(e.position); v.vec3(e.velocity); v.i32(e.carryItemSyncId);
        v.text(e.reservedFor);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// Carries just the part of a player's data that the replay overlays on what the game already
// holds. If the stream ends after machineId, factionId stays at -1 and the replay logs it and
// changes nothing.
struct UpdatePlayerDataEvent {
    static constexpr Interaction::Code CODE = Interaction::UPDATE_PLAYER_DATA;
    int32_t machineId = -1;
    int32_t factionId = -1;
    // White with full opacity. An event with a valid faction that ends before the colour passes
    // the replay's checks and sets the player to white.
    Ogre::ColourValue colour = Ogre::ColourValue(1.0f, 1.0f, 1.0f, 1.0f);
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.i32(e.machineId); v.i32(e.factionId); v.colour(e.colour);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

struct WoundCharacterEvent {
    static constexpr Interaction::Code CODE = Interaction::WOUND_CHARACTER;
    Character* character = nullptr;
    // Of length 1, as in StunCharacterEvent, so setWounded does not get a zero direction from a
    // cut event.
    Ogre::Vector3 direction = Ogre::Vector3::UNIT_X;
    Person* cause = nullptr;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.character(e.character); v.vec3(e.direction); v.person(e.cause);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

struct UnwoundCharacterEvent {
    static constexpr Interaction::Code CODE = Interaction::UNWOUND_CHARACTER;
    Character* character = nullptr;
    // May be null. The wound is then still healed, but unwoundCharacter gives no reward and
    // touches no statistics.
    Person* healer = nullptr;
    template <typename E, typename V> static void fields(E& e, V& v) { v.character(e.character); v.person(e.healer); }
    bool replay(Interaction& to, GameServices& game) const;
};

// Field for field the same as PickUpToBackpackEvent. The bytes alone do not say whether the item
// is used up or picked up; CODE does.
struct ConsumeItemsEvent {
    static constexpr Interaction::Code CODE = Interaction::CONSUME_ITEMS;
    Character* character = nullptr;
    LentField<PickupId> item;
    template <typename E, typename V> static void fields(E& e, V& v) { v.character(e.character); v.pickup(e.item); }
    bool replay(Interaction& to, GameServices& game) const;
};

struct RemoveVehicleEvent {
    static constexpr Interaction::Code CODE = Interaction::REMOVE_VEHICLE;
    Vehicle* vehicle = nullptr;
    template <typename E, typename V> static void fields(E& e, V& v) { v.vehicle(e.vehicle); }
    bool replay(Interaction& to, GameServices& game) const;
};

// Carries the state to set and not a toggle, so replaying the same event twice asks for the same
// result. The preset is unlocked.
struct SetVehicleLockedEvent {
    static constexpr Interaction::Code CODE = Interaction::SET_VEHICLE_LOCKED;
    Vehicle* vehicle = nullptr;
    bool locked = false;
    template <typename E, typename V> static void fields(E& e, V& v) { v.vehicle(e.vehicle); v.flag(e.locked); }
    bool replay(Interaction& to, GameServices& game) const;
};

// Holds a faction beside the spotter, so the event can name a side even when the spotter is null.
struct SpotVehicleEvent {
    static constexpr Interaction::Code CODE = Interaction::SPOT_VEHICLE;
    Vehicle* vehicle = nullptr;
    Character* spotter = nullptr;
    int32_t factionId = -1;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.vehicle(e.vehicle); v.character(e.spotter); v.i32(e.factionId);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// Pairs with FactionWonEvent, which has the same two i32 fields. The faction goes first, so a cut
// can lose the type but keep the faction, never the reverse.
struct FactionLostEvent {
    static constexpr Interaction::Code CODE = Interaction::FACTION_LOST;
    int32_t factionId = -1;
    int32_t lossType = 0;
    template <typename E, typename V> static void fields(E& e, V& v) { v.i32(e.factionId); v.i32(e.lossType); }
    bool replay(Interaction& to, GameServices& game) const;
};

struct FactionWonEvent {
    static constexpr Interaction::Code CODE = Interaction::FACTION_WON;
    int32_t factionId = -1;
    int32_t winType = 0;
    template <typename E, typename V> static void fields(E& e, V& v) { v.i32(e.factionId); v.i32(e.winType); }
    bool replay(Interaction& to, GameServices& game) const;
};

// Differs from SpawnVehicleEvent in two places: there is no spawn point index, and a flag is added
// at the end. The owner therefore follows the orientation directly.
struct CreateVehicleEvent {
    static constexpr Interaction::Code CODE = Interaction::CREATE_VEHICLE;
    int32_t vehicleIndex = 0;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Quaternion orientation = Ogre::Quaternion::IDENTITY;
    int32_t ownerFactionId = 0;
    int32_t vehicleSyncId = -1;
    int32_t weaponSyncId = -1;
    // An event that ends after the sync ids keeps true, so a cut stream does not open the vehicle
    // to the AI.
    bool preventAiPick = true;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.indexByte(e.vehicleIndex); v.vec3(e.position); v.quat(e.orientation); v.i32(e.ownerFactionId);
        v.i32(e.vehicleSyncId); v.i32(e.weaponSyncId); v.flag(e.preventAiPick);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// Close to LaunchProjectileEvent, but it holds the projectile's own index instead of a weapon's,
// and the thrower is a Person and not a Character.
struct SpawnProjectileEvent {
    static constexpr Interaction::Code CODE = Interaction::SPAWN_PROJECTILE;
    int32_t projectileIndex = 0;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Vector3 velocity = Ogre::Vector3::ZERO;
    Person* thrower = nullptr;
    int32_t grenadeSyncId = -1;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.indexByte(e.projectileIndex); v.vec3(e.position); v.vec3(e.velocity); v.person(e.thrower);
        v.i32(e.grenadeSyncId);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

struct DetonateGrenadeEvent {
    static constexpr Interaction::Code CODE = Interaction::DETONATE_GRENADE;
    Grenade* grenade = nullptr;
    template <typename E, typename V> static void fields(E& e, V& v) { v.grenade(e.grenade); }
    bool replay(Interaction& to, GameServices& game) const;
};

// Starts with the grenade, as DetonateGrenadeEvent does, and adds who did it. The defuser stays
// null if the stream ends in between.
struct DefuseGrenadeEvent {
    static constexpr Interaction::Code CODE = Interaction::DEFUSE_GRENADE;
    Grenade* grenade = nullptr;
    Character* defuser = nullptr;
    template <typename E, typename V> static void fields(E& e, V& v) { v.grenade(e.grenade); v.character(e.defuser); }
    bool replay(Interaction& to, GameServices& game) const;
};

// Both characters have the same type and go through the same call. Exchanging occupant and taker
// compiles, but reverses who loses the vehicle.
struct TakeOverVehicleEvent {
    static constexpr Interaction::Code CODE = Interaction::TAKE_OVER_VEHICLE;
    Character* occupant = nullptr;
    Character* taker = nullptr;
    bool friendly = true;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.character(e.occupant); v.character(e.taker); v.flag(e.friendly);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// A cut that leaves the character null kills nobody, because killCharacter stops on null. If only
// the flag is lost, the kill goes on with forced false, which is passed to the game as 0.
struct KillCharacterEvent {
    static constexpr Interaction::Code CODE = Interaction::KILL_CHARACTER;
    Character* character = nullptr;
    bool forced = false;
    template <typename E, typename V> static void fields(E& e, V& v) { v.character(e.character); v.flag(e.forced); }
    bool replay(Interaction& to, GameServices& game) const;
};

struct AddCustomStatEvent {
    static constexpr Interaction::Code CODE = Interaction::ADD_CUSTOM_STAT;
    Character* character = nullptr;
    // Kept in a TextField, so the replay has to call get() to obtain the string that addCustomStat
    // takes.
    TextField tag;
    template <typename E, typename V> static void fields(E& e, V& v) { v.character(e.character); v.text(e.tag); }
    bool replay(Interaction& to, GameServices& game) const;
};

struct SetVehicleHealthEvent {
    static constexpr Interaction::Code CODE = Interaction::SET_VEHICLE_HEALTH;
    Vehicle* vehicle = nullptr;
    // Carries the resulting health and not a change to it, so an event replayed again does not add
    // up. The preset is 1, not 0, so a cut event does not read as a vehicle with no health left.
    float health = 1.0f;
    template <typename E, typename V> static void fields(E& e, V& v) { v.vehicle(e.vehicle); v.f32(e.health); }
    bool replay(Interaction& to, GameServices& game) const;
};

struct SetMapViewOverlayEvent {
    static constexpr Interaction::Code CODE = Interaction::SET_MAP_VIEW_OVERLAY;
    TextField texture;
    template <typename E, typename V> static void fields(E& e, V& v) { v.text(e.texture); }
    bool replay(Interaction& to, GameServices& game) const;
};

struct SetScoreEntryEvent {
    static constexpr Interaction::Code CODE = Interaction::SET_SCORE_ENTRY;
    int32_t lineId = 0;
    TextField text;
    Ogre::ColourValue colour = Ogre::ColourValue::White;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.i32(e.lineId); v.text(e.text); v.colour(e.colour);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

struct SetScoreMaxTextEvent {
    static constexpr Interaction::Code CODE = Interaction::SET_SCORE_MAX_TEXT;
    TextField text;
    template <typename E, typename V> static void fields(E& e, V& v) { v.text(e.text); }
    bool replay(Interaction& to, GameServices& game) const;
};

// The preset time is below zero, which no running timer shows, and the faction of -1 names none.
// The pause flag comes last, so an event that ends before it reads as a timer that is not paused.
struct SetGameTimerEvent {
    static constexpr Interaction::Code CODE = Interaction::SET_GAME_TIMER;
    float seconds = -1.0f;
    int32_t factionId = -1;
    bool paused = false;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.f32(e.seconds); v.i32(e.factionId); v.flag(e.paused);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// The list matches RequestCallEvent up to callIndex and then takes a faction id where that one has
// its caller.
struct CreateCallEvent {
    static constexpr Interaction::Code CODE = Interaction::CREATE_CALL;
    Ogre::Vector3 target = Ogre::Vector3::ZERO;
    int32_t callIndex = 0;
    int32_t factionId = -1;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.vec3(e.target); v.i32(e.callIndex); v.i32(e.factionId);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// Carries finished text. CharacterSayEvent is the form to use when the words come from a key with
// replacements.
struct CharacterSayPlainEvent {
    static constexpr Interaction::Code CODE = Interaction::CHARACTER_SAY_PLAIN;
    Character* character = nullptr;
    TextField text;
    template <typename E, typename V> static void fields(E& e, V& v) { v.character(e.character); v.text(e.text); }
    bool replay(Interaction& to, GameServices& game) const;
};

struct SetCampaignStatusEvent {
    static constexpr Interaction::Code CODE = Interaction::SET_CAMPAIGN_STATUS;
    // Set by name, so an event cut off before its first field still holds a usable key instead of
    // a TextField's ordinary preset.
    TextField key = TextField::preset("default");
    bool showStats = false;
    template <typename E, typename V> static void fields(E& e, V& v) { v.text(e.key); v.flag(e.showStats); }
    bool replay(Interaction& to, GameServices& game) const;
};

// Both fields are sent each time, even when enabled is false, because the reader always expects a
// file name ahead of the flag.
struct SetSoundtrackEvent {
    static constexpr Interaction::Code CODE = Interaction::SET_SOUNDTRACK;
    TextField fileName;
    bool enabled = false;
    template <typename E, typename V> static void fields(E& e, V& v) { v.text(e.fileName); v.flag(e.enabled); }
    bool replay(Interaction& to, GameServices& game) const;
};

struct PlaySoundEvent {
    static constexpr Interaction::Code CODE = Interaction::PLAY_SOUND;
    TextField fileName;
    // Both this and factionId are preset to -1, so a cut event names neither a machine nor a
    // faction, where 0 could name a real one.
    int32_t machineId = -1;
    int32_t factionId = -1;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.text(e.fileName); v.i32(e.machineId); v.i32(e.factionId);
    }
    bool replay(Interaction& to, GameServices& game) const;
};

// Sends a key and its replacements apart from each other, so the final wording is put together by
// the receiver and not by the recorder.
struct CharacterSayEvent {
    static constexpr Interaction::Code CODE = Interaction::CHARACTER_SAY;
    Character* character = nullptr;
    TextField key;
    PairsField replacements;
    template <typename E, typename V>
    static void fields(E& e, V& v) {
        v.character(e.character); v.text(e.key); v.pairs(e.replacements);
    }
    bool replay(Interaction& to, GameServices& game) const;
};
