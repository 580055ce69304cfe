#include "network/Interaction.h"

#include "app/ServerSettings.h"
#include "app/UserInitData.h"
#include "config/SoldierGroup.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "definitions/ContentTables.h"
#include "factions/Faction.h"
#include "factions/WorldSituation.h"
#include "game/facets/GameServices.h"
#include "items/PickupId.h"
#include "network/ObjectReferences.h"
#include "progression/UserStats.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <map>

// The replay reads events a server wrote. Every field starts at its preset
// and takes a read value only when the value arrived whole, so an event cut
// off by the stream's end is applied with the presets of what is missing.
// Counts are never used to reserve: lists grow only by what was read.

namespace {

const char* const INVALID_EVENT = "CHECK, invalid interaction event";
const int32_t FILLER_CODE = 4;

}  // namespace

class Interaction::EventReader {
public:
    EventReader(std::istream& in, GameServices& game) : mIn(in), mGame(game) {}

    void i32(int32_t& value) { keep(value, [this](int32_t& read) { readInt32(mIn, read, false); }); }
    void f32(float& value) { keep(value, [this](float& read) { readFloat(mIn, read, false); }); }
    void flag(bool& value) { keep(value, [this](bool& read) { readBool(mIn, read, false); }); }
    // A signed byte: 0xFF is -1.
    void byte(int32_t& value) { keep(value, [this](int32_t& read) { readInt8(mIn, read, false); }); }
    void indexByte(int32_t& value) { keep(value, [this](int32_t& read) { readIndexByte(mIn, read, false); }); }
    void u64(uint64_t& value) { keep(value, [this](uint64_t& read) { readUInt64(mIn, read, false); }); }
    void vec3(Ogre::Vector3& value) { keep(value, [this](Ogre::Vector3& read) { readVector3(mIn, read, false); }); }
    void quat(Ogre::Quaternion& value) {
        keep(value, [this](Ogre::Quaternion& read) { readQuaternion(mIn, read, false); });
    }
    void colour(Ogre::ColourValue& value) {
        keep(value, [this](Ogre::ColourValue& read) { readColour(mIn, read, false); });
    }
    void text(std::string& value) { keep(value, [this](std::string& read) { readString(mIn, read, false); }); }
    Character* character() {
        Character* character = nullptr;
        readCharacterRef(mIn, character, mGame.getRegistry());
        return character;
    }
    Person* person() {
        Person* person = nullptr;
        readPersonRef(mIn, person, mGame.getRegistry(), false);
        return person;
    }
    Vehicle* vehicle() {
        Vehicle* vehicle = nullptr;
        readVehicleRef(mIn, vehicle, mGame.getRegistry(), false);
        return vehicle;
    }
    Grenade* grenade() {
        Grenade* grenade = nullptr;
        readGrenadeRef(mIn, grenade, mGame.getRegistry(), false);
        return grenade;
    }
    GovernArea* base() {
        GovernArea* base = nullptr;
        readBaseRef(mIn, base, mGame.getRegistry(), false);
        return base;
    }
    // The pairs in ascending key order; a repeated key's later value wins.
    Interaction::Replacements pairs() {
        int32_t count = 0;
        i32(count);
        std::map<std::string, std::string> ordered;
        for (int32_t i = 0; i < count && mIn; ++i) {
            std::string key;
            std::string value;
            text(key);
            text(value);
            if (mIn)
                ordered[key] = value;
        }
        return Interaction::Replacements(ordered.begin(), ordered.end());
    }
    void pickup(PickupId& item) { item.unserialize(mIn, &mGame, false); }

    std::istream& stream() { return mIn; }
    GameServices& game() { return mGame; }

private:
    template <typename Value, typename Read>
    void keep(Value& value, Read read) {
        if (!mIn)
            return;
        Value arrived = value;
        read(arrived);
        if (mIn)
            value = arrived;
    }

    std::istream& mIn;
    GameServices& mGame;
};

namespace {

// A path the server may point a client's loader at: relative, inside the
// content tree, printable.
bool isContentPath(const std::string& path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return false;
    for (char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    size_t start = 0;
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

void warnMissing(int32_t code, const char* what, int32_t id) {
    log("WARNING, interaction event " + std::to_string(code) + ", no " + what + " " + std::to_string(id) +
        ", skipped");
}

}  // namespace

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
        const int c = in.get();
        if (c == std::char_traits<char>::eof())
            return true;
        const int32_t code = static_cast<int8_t>(static_cast<uint8_t>(c));
        if (code == -1 || code == FILLER_CODE)
            continue;
        if (code < 0 || code >= CODE_COUNT) {
            log(INVALID_EVENT);
            return false;
        }
        if (!applyEvent(code, read))
            return false;
    }
}

bool Interaction::applyEvent(int32_t code, EventReader& read) {
    GameServices& game = read.game();
    std::istream& in = read.stream();
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Vector3 vector = Ogre::Vector3::ZERO;
    Ogre::Quaternion orientation = Ogre::Quaternion::IDENTITY;
    std::string text;
    int32_t index = 0;
    int32_t id = -1;
    int32_t secondId = -1;
    float value = 0.0f;
    bool flag = false;
    switch (code) {
    case FIRE_BULLET: {
        read.vec3(position);
        read.vec3(vector);
        Character* shooter = read.character();
        read.indexByte(index);
        // The local player's shots were fired here already.
        Character* player = game.getPlayerCharacter();
        if (game.isSlaveMode() && player && shooter == player)
            break;
        fireBullet(position, vector, shooter, index, true);
        break;
    }
    case LAUNCH_PROJECTILE: {
        read.vec3(position);
        read.vec3(vector);
        Character* shooter = read.character();
        read.indexByte(index);
        read.i32(id);
        launchProjectile(position, vector, shooter, index, id, true);
        break;
    }
    case THROW_GRENADE: {
        Grenade* grenade = read.grenade();
        Character* thrower = read.character();
        read.vec3(position);
        read.vec3(vector);
        throwGrenade(grenade, thrower, position, vector, true);
        break;
    }
    case REQUEST_CALL: {
        read.vec3(position);
        read.i32(index);
        Character* caller = read.character();
        requestCall(position, index, caller, true);
        break;
    }
    case STAB_CHARACTER: {
        Character* victim = read.character();
        read.vec3(position);
        read.vec3(vector);
        Character* attacker = read.character();
        read.i32(id);
        flag = true;
        read.flag(flag);
        stabCharacter(victim, position, vector, attacker, id, flag, true);
        break;
    }
    case SHOOT_CHARACTER: {
        Character* character = read.character();
        read.byte(index);
        read.vec3(vector);
        Person* shooter = read.person();
        read.i32(id);
        flag = true;
        read.flag(flag);
        shootCharacter(character, index, vector, shooter, id, flag, true);
        break;
    }
    case BLAST_CHARACTER: {
        Character* character = read.character();
        read.vec3(vector);
        float radius = 0.0f;
        read.f32(value);
        read.f32(radius);
        Person* cause = read.person();
        int32_t kind = 0;
        read.byte(kind);
        read.indexByte(index);
        blastCharacter(character, vector, value, radius, cause, kind, index, true);
        break;
    }
    case RUN_OVER_CHARACTER: {
        Character* character = read.character();
        read.vec3(vector);
        Vehicle* vehicle = read.vehicle();
        runOverCharacter(character, vector, vehicle, true);
        break;
    }
    case DESTROY_STATIC_OBJECT: {
        read.i32(id);
        float radius = 0.0f;
        read.f32(value);
        read.f32(radius);
        read.vec3(vector);
        destroyStaticObject(id < 0 ? nullptr : game.getRegistry().findStaticObject(id), value, radius, vector, true);
        break;
    }
    case VEHICLE_IMPACT: {
        Vehicle* vehicle = read.vehicle();
        read.vec3(position);
        float distance = 0.0f;
        float damage = 0.0f;
        float impulse = 0.0f;
        read.f32(value);
        read.f32(distance);
        read.f32(damage);
        read.f32(impulse);
        Person* cause = read.person();
        flag = true;
        read.flag(flag);
        vehicleImpact(vehicle, position, value, distance, damage, impulse, cause, flag, true);
        break;
    }
    case REFILL_GRENADES:
        resupplyCharacter(read.character(), true);
        break;
    case REMOVE_CHARACTER:
        removeCharacter(read.character(), true);
        break;
    case CREATE_PERSON:
        return replayCreatePerson(read);
    case PLACE_CHARACTER: {
        Character* character = read.character();
        int32_t column = -1;
        int32_t row = -1;
        read.i32(column);
        read.i32(row);
        read.vec3(position);
        Vehicle* vehicle = read.vehicle();
        placeCharacter(character, game.getBlockGrid().getBlock(column, row), position, vehicle, true);
        break;
    }
    case SPAWN_WEAPON: {
        read.indexByte(index);
        read.vec3(position);
        read.vec3(vector);
        read.i32(id);
        flag = true;
        read.flag(flag);
        read.text(text);
        spawnWeapon(index, position, vector, id, flag, text, true);
        break;
    }
    case SPAWN_VEHICLE: {
        read.indexByte(index);
        read.vec3(position);
        read.quat(orientation);
        int32_t spawnPoint = -1;
        int32_t owner = 0;
        read.i32(spawnPoint);
        read.i32(owner);
        read.i32(id);
        read.i32(secondId);
        spawnVehicle(index, position, orientation, spawnPoint, owner, id, secondId, true);
        break;
    }
    case SPAWN_GRENADE: {
        read.indexByte(index);
        read.vec3(position);
        read.vec3(vector);
        read.flag(flag);
        Character* holder = read.character();
        read.i32(id);
        read.text(text);
        spawnGrenade(index, position, vector, flag, holder, id, text, true);
        break;
    }
    case SET_BASE_OWNER: {
        GovernArea* base = read.base();
        read.byte(index);
        if (!base) {
            log(BASE_OWNER_FAILED);
            return false;
        }
        setBaseOwner(base, index, true);
        break;
    }
    case NOTIFY_BASE_COMBAT:
        index = -1;
        read.i32(index);
        notifyBaseCombat(game.getBlockGrid().getBlockByIndex(index), true);
        break;
    case ANNOUNCE:
        read.text(text);
        announce(text, true);
        break;
    case SET_USER_CHARACTER: {
        read.i32(id);
        Character* character = read.character();
        read.flag(flag);
        setUserCharacter(id, character, flag, true);
        break;
    }
    case CHAT: {
        read.i32(id);
        Character* sender = read.character();
        read.text(text);
        int32_t kind = 1;
        read.i32(kind);
        chat(id, sender, text, kind, true);
        break;
    }
    case SET_BASE_COUNTDOWN: {
        GovernArea* base = read.base();
        value = -1.0f;
        read.f32(value);
        if (!base) {
            log(BASE_COUNTDOWN_FAILED);
            return false;
        }
        setBaseCountdown(base, value, true);
        break;
    }
    case CHANGE_MAP:
        return replayChangeMap(read);
    case SHOW_MESSAGE: {
        bool translate = false;
        read.flag(translate);
        read.text(text);
        read.i32(id);
        bool hasPosition = false;
        read.flag(hasPosition);
        position = Ogre::Vector3(-1.0f, 0.0f, 0.0f);
        if (hasPosition)
            read.vec3(position);
        value = 1.0f;
        if (ContentTables::getGameVersion() > 61)
            read.f32(value);
        const Replacements replacements = read.pairs();
        Character* speaker = read.character();
        showMessage(translate, text, id, position, value, replacements, speaker, true);
        break;
    }
    case NOTIFY: {
        read.flag(flag);
        read.text(text);
        const Replacements replacements = read.pairs();
        std::string category;
        read.text(category);
        notify(flag, text, replacements, category, true);
        break;
    }
    case SET_COMMS: {
        read.byte(id);
        bool report = true;
        read.flag(flag);
        read.flag(report);
        setComms(id, flag, report, true);
        break;
    }
    case REPLACE_PRIMARY_WEAPON: {
        Character* character = read.character();
        read.byte(index);
        read.i32(id);
        replacePrimaryWeapon(character, index, id, true);
        break;
    }
    case AWARD_XP: {
        Character* character = read.character();
        read.f32(value);
        awardXp(character, value, true);
        break;
    }
    case STUN_CHARACTER:
    case WOUND_CHARACTER: {
        Character* character = read.character();
        vector = Ogre::Vector3::UNIT_X;
        read.vec3(vector);
        Person* cause = read.person();
        if (code == STUN_CHARACTER)
            stunCharacter(character, vector, cause, true);
        else
            woundCharacter(character, vector, cause, true);
        break;
    }
    case SPEND_WEAPON_SHIELD: {
        Character* character = read.character();
        read.byte(index);
        spendWeaponShield(character, index, true);
        break;
    }
    case PICK_UP_TO_BACKPACK:
    case TRANSFER_ITEMS:
    case EQUIP_ITEM:
    case CONSUME_ITEMS: {
        Character* character = read.character();
        PickupId item(&game);
        read.pickup(item);
        if (code == PICK_UP_TO_BACKPACK) {
            pickUpToBackpack(character, item, true);
        } else if (code == TRANSFER_ITEMS) {
            read.byte(index);
            read.flag(flag);
            transferItems(character, item, index, flag ? 1 : 0, true);
        } else if (code == EQUIP_ITEM) {
            index = 5;
            read.byte(index);
            read.i32(id);
            equipItem(character, item, index, id, true);
        } else {
            consumeItems(character, item, true);
        }
        break;
    }
    case AWARD_RP: {
        Character* character = read.character();
        read.f32(value);
        awardRp(character, value, true);
        break;
    }
    case SPAWN_CARRY_ITEM: {
        read.indexByte(index);
        read.vec3(position);
        read.vec3(vector);
        read.i32(id);
        read.text(text);
        spawnCarryItem(index, position, vector, text, id, true);
        break;
    }
    case UPDATE_PLAYER_DATA: {
        int32_t faction = -1;
        Ogre::ColourValue colour(1.0f, 1.0f, 1.0f, 1.0f);
        read.i32(id);
        read.i32(faction);
        read.colour(colour);
        if (id < 0 || size_t(id) >= game.getUserCharacters().size()) {
            log("WARNING, updating player data, invalid machine id " + std::to_string(id));
            break;
        }
        UserInitData data = game.getUserInitData(id);
        data.faction_id = faction;
        data.color = colour;
        if (faction < 0 || size_t(faction) >= game.getRegistry().getFactions().size()) {
            log("WARNING, updating player data, invalid faction id " + std::to_string(faction));
            break;
        }
        updatePlayerData(id, data, true);
        break;
    }
    case UNWOUND_CHARACTER: {
        Character* character = read.character();
        Person* healer = read.person();
        unwoundCharacter(character, healer, true);
        break;
    }
    case REMOVE_VEHICLE:
        removeVehicle(read.vehicle(), true);
        break;
    case SET_VEHICLE_LOCKED: {
        Vehicle* vehicle = read.vehicle();
        read.flag(flag);
        setVehicleLocked(vehicle, flag, true);
        break;
    }
    case SPOT_VEHICLE: {
        Vehicle* vehicle = read.vehicle();
        Character* spotter = read.character();
        read.i32(id);
        spotVehicle(vehicle, spotter, id, true);
        break;
    }
    case SEND_SERVER_SETTINGS: {
        ServerSettings settings;
        settings.read(in);
        sendServerSettings(game.getLocalMachineId(), settings, true);
        break;
    }
    case SEND_USER_STATS: {
        const int32_t local = game.getLocalMachineId();
        UserStats stats(local, true, &game);
        UserStats matchStats(local, false, &game);
        stats.readStream(in);
        matchStats.readStream(in);
        read.flag(flag);
        sendUserStats(local, stats, matchStats, flag, true);
        break;
    }
    case SEND_FACTION_RESOURCES:
        return replayFactionResources(read);
    case FACTION_LOST:
    case FACTION_WON: {
        read.i32(id);
        read.i32(index);
        if (code == FACTION_LOST)
            factionLost(id, index, true);
        else
            factionWon(id, index, true);
        break;
    }
    case CREATE_VEHICLE: {
        read.indexByte(index);
        read.vec3(position);
        read.quat(orientation);
        int32_t owner = 0;
        read.i32(owner);
        read.i32(id);
        read.i32(secondId);
        flag = true;
        read.flag(flag);
        createVehicle(index, position, orientation, owner, id, secondId, flag, true);
        break;
    }
    case SEND_MAP_MARKERS:
        return replayMapMarkers(read);
    case SPAWN_PROJECTILE: {
        read.indexByte(index);
        read.vec3(position);
        read.vec3(vector);
        Person* thrower = read.person();
        read.i32(id);
        spawnProjectile(index, position, vector, thrower, id, true);
        break;
    }
    case DETONATE_GRENADE:
        detonateGrenade(read.grenade(), true);
        break;
    case DEFUSE_GRENADE: {
        Grenade* grenade = read.grenade();
        Character* defuser = read.character();
        defuseGrenade(grenade, defuser, true);
        break;
    }
    case TAKE_OVER_VEHICLE: {
        Character* occupant = read.character();
        Character* taker = read.character();
        flag = true;
        read.flag(flag);
        takeOverVehicle(occupant, taker, flag, true);
        break;
    }
    case KILL_CHARACTER: {
        Character* character = read.character();
        read.flag(flag);
        killCharacter(character, flag, true);
        break;
    }
    case SEND_WORLD_SITUATION:
        // The record is the game's; without one the bytes cannot be passed.
        return game.getRegistry().getWorldSituation() && game.getRegistry().getWorldSituation()->read(in);
    case ADD_CUSTOM_STAT: {
        Character* character = read.character();
        read.text(text);
        addCustomStat(character, text, true);
        break;
    }
    case SEND_USERS:
        return game.readUsers(in);
    case SET_VEHICLE_HEALTH: {
        Vehicle* vehicle = read.vehicle();
        value = 1.0f;
        read.f32(value);
        setVehicleHealth(vehicle, value, true);
        break;
    }
    case SET_MAP_VIEW_OVERLAY:
        read.text(text);
        setMapViewOverlay(text, true);
        break;
    case SET_SCORE_ENTRY: {
        Ogre::ColourValue colour = Ogre::ColourValue::White;
        read.i32(index);
        read.text(text);
        read.colour(colour);
        setScoreEntry(index, {text, colour}, true);
        break;
    }
    case SET_SCORE_MAX_TEXT:
        read.text(text);
        setScoreMaxText(text, true);
        break;
    case SET_GAME_TIMER: {
        value = -1.0f;
        read.f32(value);
        read.i32(id);
        read.flag(flag);
        setGameTimer(value, id, flag, true);
        break;
    }
    case CREATE_CALL: {
        read.vec3(position);
        read.i32(index);
        read.i32(id);
        createCall(position, index, id, true);
        break;
    }
    case CHARACTER_SAY_PLAIN: {
        Character* character = read.character();
        read.text(text);
        characterSayPlain(character, text, true);
        break;
    }
    case SET_CAMPAIGN_STATUS:
        text = "default";
        read.text(text);
        read.flag(flag);
        setCampaignStatus(text, flag, true);
        break;
    case SET_SOUNDTRACK:
        read.text(text);
        read.flag(flag);
        setSoundtrack(text, flag, true);
        break;
    case PLAY_SOUND: {
        read.text(text);
        read.i32(id);
        read.i32(secondId);
        playSound(text, id, secondId, true);
        break;
    }
    case CHARACTER_SAY: {
        Character* character = read.character();
        read.text(text);
        const Replacements replacements = read.pairs();
        characterSay(character, text, replacements, true);
        break;
    }
    default:
        break;
    }
    return true;
}

bool Interaction::replayCreatePerson(EventReader& read) {
    GameServices& game = read.game();
    std::istream& in = read.stream();
    int32_t personId = -1;
    Person* person = nullptr;
    readPersonRef(in, person, game.getRegistry(), false, &personId);
    Character* character = person && personId >= 0 ? game.getRegistry().findCharacterByPersonId(personId) : nullptr;
    int32_t column = -1;
    int32_t row = -1;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    int32_t syncId = -1;
    if (character) {
        // The person's soldier exists: only its block may change.
        WorldBlock* noted = character->getWorldBlock();
        person->unserialize(in, false);
        read.i32(column);
        read.i32(row);
        read.vec3(position);
        read.i32(syncId);
        WorldBlock* block = person->getWorldBlock();
        if (!block)
            return false;
        if (noted && noted != block) {
            noted->removeCharacter(character);
            block->addCharacter(character);
        }
        return true;
    }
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
    read.i32(column);
    read.i32(row);
    read.vec3(position);
    read.i32(syncId);
    createPerson(person, game.getBlockGrid().getBlock(column, row), position, syncId, true);
    return true;
}

bool Interaction::replayChangeMap(EventReader& read) {
    std::string mapId;
    std::vector<std::string> overlays;
    std::string contentId;
    std::vector<uint64_t> contentItems;
    int32_t count = 0;
    read.text(mapId);
    read.i32(count);
    for (int32_t i = 0; i < count && read.stream(); ++i) {
        std::string overlay;
        read.text(overlay);
        if (read.stream())
            overlays.push_back(overlay);
    }
    read.text(contentId);
    count = 0;
    read.i32(count);
    for (int32_t i = 0; i < count && read.stream(); ++i) {
        uint64_t item = 0;
        read.u64(item);
        if (read.stream())
            contentItems.push_back(item);
    }
    // The server names content, never a folder of the client's choosing.
    if (!isContentPath(mapId)) {
        log("WARNING, map change refused, map " + mapId);
        return false;
    }
    for (const std::string& overlay : overlays) {
        if (!isContentPath(overlay)) {
            log("WARNING, map change refused, overlay " + overlay);
            return false;
        }
    }
    changeMap(mapId, overlays, contentId, contentItems, true);
    return true;
}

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
    const Faction* faction = game.getRegistry().getFaction(factionId);
    if (!faction) {
        warnMissing(SEND_FACTION_RESOURCES, "faction", factionId);
        return true;
    }
    const auto found = faction->getSoldierGroups().find(groupId);
    if (found == faction->getSoldierGroups().end() || !found->second) {
        warnMissing(SEND_FACTION_RESOURCES, "soldier group", groupId);
        return true;
    }
    SoldierGroup& group = *found->second;
    group.setWeapons(weapons);
    group.setProjectiles(grenades);
    group.setCarryItems(carryItems);
    group.setCalls(calls);
    group.setVehicles(vehicles);
    return true;
}

bool Interaction::replayMapMarkers(EventReader& read) {
    GameServices& game = read.game();
    std::istream& in = read.stream();
    int32_t factionId = 0;
    int32_t count = 0;
    read.i32(factionId);
    Faction* faction = game.getRegistry().getFaction(factionId);
    if (faction)
        faction->clearMarkers();
    else
        warnMissing(SEND_MAP_MARKERS, "faction", factionId);
    read.i32(count);
    for (int32_t i = 0; i < count && in; ++i) {
        int32_t markerId = 0;
        read.i32(markerId);
        FactionControl::Marker marker;
        // A marker cut off by the end ends the event; one whose count
        // exceeds its bytes leaves the rest unreadable.
        if (!marker.read(in))
            return in.eof();
        if (faction)
            faction->setMarker(uint32_t(markerId), marker);
    }
    return true;
}
