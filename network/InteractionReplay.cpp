/*
 * Turns a byte stream back into game changes. applyEvents takes one code byte at a time and hands
 * it to applyEvent, which picks the event type; replayAs then fills the event from the stream and
 * lets it call its operation with replaying set. A few events have their own replay methods
 * because their contents are read in another way. Events follow one another without a length, so a
 * handler must consume exactly its own bytes, even when it cannot use them. Returning false gives
 * up on the rest of the stream, while true goes on with the next code.
 */
#include "network/Interaction.h"

#include "app/ServerSettings.h"
#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "definitions/ContentTables.h"
#include "factions/Faction.h"
#include "factions/WorldSituation.h"
#include "game/facets/GameServices.h"
#include "network/EventReader.h"
#include "network/InteractionEvents.h"
#include "network/ObjectReferences.h"
#include "progression/UserStats.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

// The replay reads events a server wrote through the events' field lists
// (network/InteractionEvents.h) and applies each through its operation.

namespace {

const char* const INVALID_EVENT = "CHECK, invalid interaction event";
const int32_t FILLER_CODE = 4;

// A path the server may point a client's loader at: relative, inside the
// content tree, printable.
bool isContentPath(const std::string& path) {
    // A leading slash of either kind would make the path absolute. An empty path passes this test
    // and the ones below.
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return false;
    for (char c : path) {
        // The cast matters where char is signed: bytes above 0x7F would be negative there and fail
        // the test for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    size_t start = 0;
    // Walks the parts between slashes of either kind. "maps/../x" gives "maps" and then "..",
    // which is refused, while "a..b" is one ordinary part and passes. The <= lets an empty last
    // part be looked at, and start = end + 1 then passes the size and ends the loop.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// For events whose bytes were read properly but whose target does not exist here; the callers log
// this and carry on.
void warnMissing(int32_t code, const char* what, int32_t id) {
    log("WARNING, interaction event " + std::to_string(code) + ", no " + what + " " + std::to_string(id) +
        ", skipped");
}

}  // namespace

// Returns true when the stream simply ends, even in the middle of an event, and false without a
// game, on malformed bytes, on an invalid code, or when a handler refuses.
bool Interaction::applyEvents(std::istream& in) {
    if (!mGame)
        return false;
    GameServices& game = *mGame;
    EventReader read(in, game);
    while (true) {
        // A reader that found malformed bytes (not merely the end) leaves the
        // rest unreadable.
        if (!in)
            return in.eof();
        // get returns an int, so the byte 0xFF arrives as 255 and is not mistaken for the end of
        // the stream.
        const int c = in.get();
        if (c == std::char_traits<char>::eof())
            return true;
        // The byte is read as a signed number: 255 becomes -1 and is skipped, while 200 becomes
        // -56 and is rejected below. Codes therefore cannot go above 127.
        const int32_t code = static_cast<int8_t>(static_cast<uint8_t>(c));
        if (code == -1 || code == FILLER_CODE)
            continue;
        // Nothing tells how many bytes an unknown code brings with it, so there is no way to find
        // the next event.
        if (code < 0 || code >= CODE_COUNT) {
            log(INVALID_EVENT);
            return false;
        }
        if (!applyEvent(code, read))
            return false;
    }
}

// The event starts with its default values, and readEvent overwrites its fields from the stream.
// The state of the stream is tested by applyEvents before the next code is read.
template <typename Event>
bool Interaction::replayAs(EventReader& read) {
    Event event;
    readEvent(read, event);
    return event.replay(*this, read.game());
}

bool Interaction::applyEvent(int32_t code, EventReader& read) {
    GameServices& game = read.game();
    std::istream& in = read.stream();
    // A new event type needs a case here besides its code; most only name the struct that replayAs
    // should read.
    switch (code) {
    case FIRE_BULLET:
        return replayAs<FireBulletEvent>(read);
    case LAUNCH_PROJECTILE:
        return replayAs<LaunchProjectileEvent>(read);
    case THROW_GRENADE:
        return replayAs<ThrowGrenadeEvent>(read);
    case REQUEST_CALL:
        return replayAs<RequestCallEvent>(read);
    case STAB_CHARACTER:
        return replayAs<StabCharacterEvent>(read);
    case SHOOT_CHARACTER:
        return replayAs<ShootCharacterEvent>(read);
    case BLAST_CHARACTER:
        return replayAs<BlastCharacterEvent>(read);
    case RUN_OVER_CHARACTER:
        return replayAs<RunOverCharacterEvent>(read);
    case DESTROY_STATIC_OBJECT:
        return replayAs<DestroyStaticObjectEvent>(read);
    case VEHICLE_IMPACT:
        return replayAs<VehicleImpactEvent>(read);
    case REFILL_GRENADES:
        return replayAs<RefillGrenadesEvent>(read);
    case REMOVE_CHARACTER:
        return replayAs<RemoveCharacterEvent>(read);
    case CREATE_PERSON:
        // This event is not read by replayAs, because its middle part is written by the person
        // itself and what follows depends on whether that person is already known here.
        return replayCreatePerson(read);
    case PLACE_CHARACTER:
        return replayAs<PlaceCharacterEvent>(read);
    case SPAWN_WEAPON:
        return replayAs<SpawnWeaponEvent>(read);
    case SPAWN_VEHICLE:
        return replayAs<SpawnVehicleEvent>(read);
    case SPAWN_GRENADE:
        return replayAs<SpawnGrenadeEvent>(read);
    case SET_BASE_OWNER:
        return replayAs<SetBaseOwnerEvent>(read);
    case NOTIFY_BASE_COMBAT:
        return replayAs<NotifyBaseCombatEvent>(read);
    case ANNOUNCE:
        return replayAs<AnnounceEvent>(read);
    case SET_USER_CHARACTER:
        return replayAs<SetUserCharacterEvent>(read);
    case CHAT:
        return replayAs<ChatEvent>(read);
    case SET_BASE_COUNTDOWN:
        return replayAs<SetBaseCountdownEvent>(read);
    case CHANGE_MAP:
        return replayAs<ChangeMapEvent>(read);
    case SHOW_MESSAGE:
        return replayAs<ShowMessageEvent>(read);
    case NOTIFY:
        return replayAs<NotifyEvent>(read);
    case SET_COMMS:
        return replayAs<SetCommsEvent>(read);
    case REPLACE_PRIMARY_WEAPON:
        return replayAs<ReplacePrimaryWeaponEvent>(read);
    case AWARD_XP:
        return replayAs<AwardXpEvent>(read);
    case STUN_CHARACTER:
        return replayAs<StunCharacterEvent>(read);
    case SPEND_WEAPON_SHIELD:
        return replayAs<SpendWeaponShieldEvent>(read);
    case PICK_UP_TO_BACKPACK:
        return replayAs<PickUpToBackpackEvent>(read);
    case TRANSFER_ITEMS:
        return replayAs<TransferItemsEvent>(read);
    case EQUIP_ITEM:
        return replayAs<EquipItemEvent>(read);
    case AWARD_RP:
        return replayAs<AwardRpEvent>(read);
    case SPAWN_CARRY_ITEM:
        return replayAs<SpawnCarryItemEvent>(read);
    case UPDATE_PLAYER_DATA:
        return replayAs<UpdatePlayerDataEvent>(read);
    case WOUND_CHARACTER:
        return replayAs<WoundCharacterEvent>(read);
    case UNWOUND_CHARACTER:
        return replayAs<UnwoundCharacterEvent>(read);
    case CONSUME_ITEMS:
        return replayAs<ConsumeItemsEvent>(read);
    case REMOVE_VEHICLE:
        return replayAs<RemoveVehicleEvent>(read);
    case SET_VEHICLE_LOCKED:
        return replayAs<SetVehicleLockedEvent>(read);
    case SPOT_VEHICLE:
        return replayAs<SpotVehicleEvent>(read);
    // This and the next two build larger objects from the stream before anything is applied.
    case SEND_SERVER_SETTINGS:
        return replayServerSettings(read);
    case SEND_USER_STATS:
        return replayUserStats(read);
    case SEND_FACTION_RESOURCES:
        return replayFactionResources(read);
    case FACTION_LOST:
        return replayAs<FactionLostEvent>(read);
    case FACTION_WON:
        return replayAs<FactionWonEvent>(read);
    case CREATE_VEHICLE:
        return replayAs<CreateVehicleEvent>(read);
    case SEND_MAP_MARKERS:
        return replayMapMarkers(read);
    case SPAWN_PROJECTILE:
        return replayAs<SpawnProjectileEvent>(read);
    case DETONATE_GRENADE:
        return replayAs<DetonateGrenadeEvent>(read);
    case DEFUSE_GRENADE:
        return replayAs<DefuseGrenadeEvent>(read);
    case TAKE_OVER_VEHICLE:
        return replayAs<TakeOverVehicleEvent>(read);
    case KILL_CHARACTER:
        return replayAs<KillCharacterEvent>(read);
    case SEND_WORLD_SITUATION:
        // The record is the game's; without one the bytes cannot be passed.
        return game.getRegistry().getWorldSituation() && game.getRegistry().getWorldSituation()->read(in);
    case ADD_CUSTOM_STAT:
        return replayAs<AddCustomStatEvent>(read);
    // The user list is read straight from the stream by the game, whose result decides whether
    // reading goes on.
    case SEND_USERS:
        return game.readUsers(in);
    case SET_VEHICLE_HEALTH:
        return replayAs<SetVehicleHealthEvent>(read);
    case SET_MAP_VIEW_OVERLAY:
        return replayAs<SetMapViewOverlayEvent>(read);
    case SET_SCORE_ENTRY:
        return replayAs<SetScoreEntryEvent>(read);
    case SET_SCORE_MAX_TEXT:
        return replayAs<SetScoreMaxTextEvent>(read);
    case SET_GAME_TIMER:
        return replayAs<SetGameTimerEvent>(read);
    case CREATE_CALL:
        return replayAs<CreateCallEvent>(read);
    case CHARACTER_SAY_PLAIN:
        return replayAs<CharacterSayPlainEvent>(read);
    case SET_CAMPAIGN_STATUS:
        return replayAs<SetCampaignStatusEvent>(read);
    case SET_SOUNDTRACK:
        return replayAs<SetSoundtrackEvent>(read);
    case PLAY_SOUND:
        return replayAs<PlaySoundEvent>(read);
    case CHARACTER_SAY:
        return replayAs<CharacterSayEvent>(read);
    // A valid code without a case is passed over, with only its code byte consumed.
    default:
        return true;
    }
}

bool Interaction::replayCreatePerson(EventReader& read) {
    GameServices& game = read.game();
    std::istream& in = read.stream();
    int32_t personId = -1;
    Person* person = nullptr;
    // Yields both the id from the stream and the person it belongs to, if there is one. The
    // pointer stays null for an unknown id, which leads to the creation further down.
    readPersonRef(in, person, game.getRegistry(), false, &personId);
    Character* character = person && personId >= 0 ? game.getRegistry().findCharacterByPersonId(personId) : nullptr;
    int32_t column = -1;
    int32_t row = -1;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    int32_t syncId = -1;
    if (character) {
        // The person's soldier exists: only its block may change.
        WorldBlock* noted = character->getWorldBlock();
        // The soldier's block had to be noted before this call, as reading the record can give the
        // person a new one and the old would then be unknown.
        person->unserialize(in, false);
        // These four values are not used for an existing soldier, but must be read so that the
        // stream stands at the next event's code.
        read.i32(column);
        read.i32(row);
        read.vec3(position);
        read.i32(syncId);
        WorldBlock* block = person->getWorldBlock();
        if (!block)
            return false;
        // Both blocks keep their own characters, so a move means leaving one and entering the
        // other. An unchanged block needs neither.
        if (noted && noted != block) {
            noted->removeCharacter(character);
            block->addCharacter(character);
        }
        return true;
    }
    // Remembers who owns the person: one made here must be deleted if the record proves wrong,
    // while one the registry already had must stay.
    const bool made = !person;
    if (made)
        person = game.getRegistry().createPerson();
    person->unserialize(in, false);
    if (!person->getWorldBlock()) {
        // No soldier can stand nowhere; the record cannot be right.
        if (made)
            game.getRegistry().deletePerson(person);
        return false;
    }
    // Same field order as in the branch above; here the values count. The block for the new
    // soldier comes from this column and row, not from the person's record.
    read.i32(column);
    read.i32(row);
    read.vec3(position);
    read.i32(syncId);
    // From here on it is the ordinary operation, marked as a replay, with the position and sync id
    // taken from the event.
    createPerson(person, game.getBlockGrid().getBlock(column, row), position, syncId, true);
    return true;
}

// No machine id is read from the stream: the settings are for whoever receives them, so the local
// id stands in as the addressee.
bool Interaction::replayServerSettings(EventReader& read) {
    ServerSettings settings;
    settings.read(read.stream());
    sendServerSettings(read.game().getLocalMachineId(), settings, true);
    return true;
}

bool Interaction::replayUserStats(EventReader& read) {
    GameServices& game = read.game();
    const int32_t local = game.getLocalMachineId();
    // The two sets differ in the second constructor argument and must be read in this order,
    // overall stats before match stats, with the flag last.
    UserStats stats(local, true, &game);
    UserStats matchStats(local, false, &game);
    stats.readStream(read.stream());
    matchStats.readStream(read.stream());
    bool flag = false;
    read.flag(flag);
    sendUserStats(local, stats, matchStats, flag, true);
    return true;
}

bool ChangeMapEvent::replay(Interaction& to, GameServices&) const {
    // The server names content, never a folder of the client's choosing.
    if (!isContentPath(mapId.get())) {
        log("WARNING, map change refused, map " + mapId.get());
        return false;
    }
    // A single bad overlay refuses the whole change; it is not left out while the rest go ahead.
    for (const std::string& overlay : overlays.get()) {
        if (!isContentPath(overlay)) {
            log("WARNING, map change refused, overlay " + overlay);
            return false;
        }
    }
    to.changeMap(mapId.get(), overlays.get(), contentId.get(), contentItemIds.get(), true);
    return true;
}

// Replaces what a soldier group may use. All five lists are read before the faction and group are
// looked up, so a missing one costs only this event and the stream still stands at the next code.
bool Interaction::replayFactionResources(EventReader& read) {
    GameServices& game = read.game();
    std::istream& in = read.stream();
    int32_t factionId = 0;
    int32_t groupId = 0;
    read.i32(factionId);
    read.i32(groupId);
    std::vector<WeaponSpec*> weapons;
    std::vector<GrenadeSpec*> grenades;
    std::vector<CarryItemSpec*> carryItems;
    std::vector<CallSpec*> calls;
    std::vector<VehicleSpec*> vehicles;
    // An index beyond this game's lists: the two sides do not match.
    if (!readWeaponSpecList(in, weapons, game.getContent().getWeaponSpecs()) ||
        !readGrenadeSpecList(in, grenades, game.getContent().getProjectileSpecs()) ||
        !readCarryItemSpecList(in, carryItems, game.getContent().getCarryItemSpecs()) ||
        !readCallSpecList(in, calls, game.getContent().getCallSpecs()) ||
        !readVehicleSpecList(in, vehicles, game.getContent().getVehicleSpecs()))
        return false;
    // From here on the bytes are consumed, so a missing faction or group is only logged and true
    // is returned.
    const Faction* faction = game.getRegistry().getFaction(factionId);
    if (!faction) {
        warnMissing(SEND_FACTION_RESOURCES, "faction", factionId);
        return true;
    }
    const auto found = faction->getSoldierGroups().find(groupId);
    // A group id can be present with a null pointer, which counts as missing too.
    if (found == faction->getSoldierGroups().end() || !found->second) {
        warnMissing(SEND_FACTION_RESOURCES, "soldier group", groupId);
        return true;
    }
    // The group is touched only now, after the lists were read in full, so a bad index in the last
    // list cannot leave it half updated.
    SoldierGroup& group = *found->second;
    group.setWeapons(weapons);
    group.setProjectiles(grenades);
    group.setCarryItems(carryItems);
    group.setCalls(calls);
    group.setVehicles(vehicles);
    return true;
}

// Replaces a faction's markers with the ones in the event: the old ones go first, then the new
// ones are set as they are read.
bool Interaction::replayMapMarkers(EventReader& read) {
    GameServices& game = read.game();
    std::istream& in = read.stream();
    int32_t factionId = 0;
    int32_t count = 0;
    read.i32(factionId);
    // An unknown faction does not end the event: its markers are still read one by one and
    // dropped, or their bytes would be taken for event codes.
    Faction* faction = game.getRegistry().getFaction(factionId);
    if (faction)
        faction->clearMarkers();
    else
        warnMissing(SEND_MAP_MARKERS, "faction", factionId);
    read.i32(count);
    // The count comes from the stream, so the loop also stops once the stream fails; a count of
    // 1000 with three markers behind it does not run on. Zero or a negative count reads none,
    // which leaves the faction without markers.
    for (int32_t i = 0; i < count && in; ++i) {
        int32_t markerId = 0;
        read.i32(markerId);
        FactionControl::Marker marker;
        // A marker cut off by the end ends the event; one whose count
        // exceeds its bytes leaves the rest unreadable.
        if (!marker.read(in))
            return in.eof();
        // Markers set before a cut-off stay in place, as nothing is undone when the loop returns
        // early.
        if (faction)
            faction->setMarker(uint32_t(markerId), marker);
    }
    return true;
}
