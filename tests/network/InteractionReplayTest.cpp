/*
 * Checks that what one game records as event streams has the same effect when another game replays
 * it. Two small, equal battles stand for the ends of a connection: a call goes to the recording
 * one, its streams are collected, and the mirroring one applies them, after which the same
 * observation is made on both. Table tests do this row by row for event codes, with a fresh pair
 * for each row. Further tests feed hand-written byte strings to a lone mirror, to pin down what is
 * skipped, refused or filled in, or call a lone recording game to pin down the rules of single
 * operations. Objects are matched across the two games by ids, so both sides must be built in the
 * same order.
 */
#include "network/Interaction.h"

#include "app/Application.h"
#include "app/ChatLog.h"
#include "app/UserInitData.h"
#include "config/CharacterSpec.h"
#include "config/SoldierGroup.h"
#include "core/BinaryStream.h"
#include "definitions/BulletSpec.h"
#include "definitions/Capacity.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/Trigger.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "factions/WorldSituation.h"
#include "game/Game.h"
#include "items/CallSpec.h"
#include "items/CarryItem.h"
#include "items/Grenade.h"
#include "items/ItemContainer.h"
#include "items/ItemSlot.h"
#include "items/PickupId.h"
#include "items/SyncId.h"
#include "items/Vehicle.h"
#include "items/Weapon.h"
#include "network/Client.h"
#include "progression/GenericStatsCounter.h"
#include "progression/StatsCounterConfig.h"
#include "progression/UserStats.h"
#include "soldiers/Bullet.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/Bytes.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VehicleKit.h"
#include "tests/support/WallPiece.h"
#include "world/ObjectRegistry.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TestSupport::bytes;

// Five units from the centre of the base built below, and the starting position of each side's
// soldier. Events that need a place mostly use this one or a small offset from it.
const Ogre::Vector3 REPLAY_SPOT(185.0f, 0.0f, 180.0f);

// One side of a connection: a small battle of two factions with a base, a
// vehicle, four machines (2 in use by "Ann" of faction 1) and one soldier
// in block (5, 5). A server records and applies; a client mirrors (slave,
// neither applying nor recording). Both sides make their objects in the
// same order, so ids agree; the client's soldier stands for the same person.
struct ReplaySide {
    // A null mirrored person makes the side create its own; otherwise it copies the given one. The
    // modes are set at the very end, after the objects are in place. The application is passed on
    // to the kit and matters to the map change test.
    explicit ReplaySide(bool client, const Person* mirrored = nullptr, Application* application = nullptr)
        : kit(1024.0f, application) {
        // Messages are held back only at a match start.
        Game& game = kit.game;
        game.messageSuppressionTimer = -1.0f;
        // The game is pointed at this side's own members, so what it reports through them lands
        // where a test can look. The destructor has to undo each of these.
        GameTestAccess::interaction(game) = &interaction;
        GameTestAccess::chatLog(game) = &chat;
        GameTestAccess::worldSituation(game) = &situation;
        GameTestAccess::addMachines(game, 4);
        // Entry 2 is machine 2, the one that the chat, player data, user and statistics rows name.
        UserInitData& ann = GameTestAccess::userInitData(game)[2];
        ann.setActive(true);
        ann.name = "Ann";
        ann.faction_id = 1;
        kit.addFaction(1);
        weapon = kit.addWeapon("rifle");
        kit.addGrenade("frag");
        kit.addCarryItem("radio");
        // Owner 0 at the start is what lets the row that hands the base to faction 1 show a
        // change.
        base = game.createBase(Ogre::Vector3(185.0f, 0.0f, 185.0f), Ogre::Vector3(20.0f, 0.0f, 20.0f), "Hill",
                               "hill", 0, true);
        Vehicle& car = vehicles.spawn(&game, vehicles.define(), Ogre::Vector3(195.0f, 0.0f, 195.0f));
        // A fixed id, the same on both sides, since events find their vehicle by it. The ids that
        // tests hand out later, 40 and up, stay clear of it.
        car.setId(7);
        GameTestAccess::vehicles(game).push_back(&car);
        vehicle = &car;
        Person* person = nullptr;
        // Events name a soldier by its person's id, so the client's person is a copy of the
        // server's, made through the same serialization that the events use. A person made
        // separately might not answer to the id in the stream.
        if (mirrored) {
            person = game.getRegistry().createPerson();
            std::stringstream copy;
            mirrored->serialize(copy);
            person->unserialize(copy, false);
        } else {
            person = kit.makePerson(5, 5);
        }
        soldier = kit.makeSoldier(person);
        soldier->setPosition(REPLAY_SPOT);
        soldier->makeVisible();
        GameTestAccess::characters(game).push_back(soldier);
        // With applying off, an operation called on this side leaves the game as it was, a
        // character's removal excepted, while events read by applyEvents still take effect. The
        // tables check both halves of this.
        if (client) {
            GameTestAccess::slaveMode(game) = true;
            interaction.setApplying(false);
        } else {
            interaction.setRecording(true);
        }
    }
    // Members are destroyed in reverse order, so the vehicles, the situation, the chat and the
    // interaction are gone before the kit and its game. The game must let go of all of them here,
    // while they still exist.
    ~ReplaySide() {
        Game& game = kit.game;
        // The soldiers came from the kit, so both lists are emptied without deleting anything.
        GameTestAccess::characters(game).clear();
        GameTestAccess::removedCharacters(game).clear();
        // The game's own vehicles go with it; the kit's stay the kit's.
        std::vector<Vehicle*>& list = GameTestAccess::vehicles(game);
        // Operations such as those of codes 16 and 49 can leave vehicles in this list that the
        // game made itself. Comparing pointers with the kit's own list tells the two kinds apart,
        // so that none of the kit's is deleted twice.
        for (Vehicle* each : list) {
            const auto& owned = vehicles.vehicles;
            if (std::none_of(owned.begin(), owned.end(), [each](const auto& kept) { return kept.get() == each; }))
                delete each;
        }
        list.clear();
        // The listed kinds belong to the vehicle kit, so the game drops its pointers to them.
        GameTestAccess::vehicleSpecs(game).clear();
        // The row of code 0 points the weapon kind at this side's bullet member, which the kind
        // did not allocate and must not keep.
        weapon->bullet = nullptr;
        GameTestAccess::worldSituation(game) = nullptr;
        GameTestAccess::chatLog(game) = nullptr;
        // The kit's own interaction goes back in place, because this side's is destroyed before
        // the game is.
        GameTestAccess::interaction(game) = kit.interaction.get();
    }

    // Every non-empty stream the server would send, in sending order.
    std::vector<std::string> streams() {
        // Blocks come first in index order, then the global stream, then one stream for each
        // machine. Within a stream the events keep the order of their calls; across streams they
        // do not, so a test with several calls cannot count on that order.
        std::vector<std::string> out;
        for (size_t i = 0; i < kit.game.getBlockGrid().getWorldBlocks().size(); ++i)
            out.push_back(interaction.getBlockStream(int32_t(i)).str());
        out.push_back(interaction.getGlobalStream().str());
        // Four matches the number of machines added in the constructor. The streams of all four
        // are replayed on the one client, whichever machine it stands for.
        for (int32_t machine = 0; machine < 4; ++machine)
            out.push_back(interaction.getPeerStream(machine).str());
        std::vector<std::string> filled;
        for (const std::string& stream : out) {
            if (!stream.empty())
                filled.push_back(stream);
        }
        return filled;
    }

    // Outlives the game's bullets.
    BulletSpec bullet;
    // Declared ahead of the interaction, which takes the address of this kit's game when it is
    // built.
    TestSupport::SoldierKit kit;
    Interaction interaction{&kit.game};
    ChatLog chat;
    WorldSituation situation;
    // Owns the vehicles it spawns; the game's list merely points at them.
    TestSupport::VehicleKit vehicles;
    // These four point at objects held elsewhere and are filled in by the constructor. Nothing is
    // deleted through them.
    WeaponSpec* weapon = nullptr;
    GovernArea* base = nullptr;
    Vehicle* vehicle = nullptr;
    Fighter* soldier = nullptr;
};

// Two sides and a log capture that belong together. The server must be declared before the client,
// because the client's initializer reads the server's person.
struct ReplayPair {
    // The client's game may belong to an application.
    explicit ReplayPair(Application* clientApplication = nullptr)
        : client(true, server.soldier->getPerson(), clientApplication) {}
    // Replays what the server recorded on the client; false when a stream
    // was refused.
    bool replay() {
        // The stream is applied first and the result combined after. With the operands the other
        // way round, one refused stream would keep the following ones from being replayed at all.
        bool read = true;
        for (const std::string& stream : server.streams()) {
            std::istringstream in(stream);
            read = client.interaction.applyEvents(in) && read;
        }
        return read;
    }
    // Comes first so that it is already listening while the two sides are built and still
    // listening while they are taken down.
    TestSupport::LogCapture capture;
    ReplaySide server{false};
    ReplaySide client;
};

// A client host that has been given its machine id.
class ReplayWelcomedClient : public Network::Client {
public:
    // Sets the inherited id directly, with no connection or handshake behind it.
    explicit ReplayWelcomedClient(int32_t id) { machineId = id; }
};

// An empty list gives an empty string, so an observer can be asked before anything has been shown
// and the result still compared.
std::string lastOf(const std::vector<std::string>& lines) { return lines.empty() ? "" : lines.back(); }

// Each row is a server call with recording on and what a player can see of
// its effect: the client, replaying the server's streams, sees what the
// server sees, and did not see it before.
TEST(InteractionRoundTrip, TheClientSeesWhatTheServerApplied) {
    // The code serves as a label in failure messages. The call and the observer take the side as a
    // parameter, so the same row runs on the server, on the replaying client and on an untouched
    // client.
    struct Case {
        int code;
        std::function<void(ReplaySide&)> call;
        std::function<std::string(ReplaySide&)> observe;
    };
    const auto soldierOf = [](ReplaySide& side) { return side.soldier; };
    const std::vector<Case> cases = {
        {63, [](ReplaySide& s) { s.interaction.setGameTimer(42.0f, 1, false, false); },
         [](ReplaySide& s) { return std::to_string(s.kit.game.getGameWinTimer()); }},
        {60, [](ReplaySide& s) { s.interaction.setMapViewOverlay("night.png", false); },
         [](ReplaySide& s) { return s.kit.game.getMapViewOverlay(); }},
        {62, [](ReplaySide& s) { s.interaction.setScoreMaxText("of 10", false); },
         [](ReplaySide& s) { return s.kit.game.getScoreMaxText(); }},
        {18, [](ReplaySide& s) { s.interaction.setBaseOwner(s.base, 1, false); },
         [](ReplaySide& s) { return std::to_string(s.base->getOwnerId()); }},
        {23, [](ReplaySide& s) { s.interaction.setBaseCountdown(s.base, 12.5f, false); },
         [](ReplaySide& s) { return std::to_string(s.base->getCountdown()); }},
        {27, [](ReplaySide& s) { s.interaction.setComms(1, false, false, false); },
         [](ReplaySide& s) { return std::to_string(s.kit.game.getRegistry().getFaction(1)->isCommsEnabled()); }},
        {42, [](ReplaySide& s) { s.interaction.setVehicleLocked(s.vehicle, true, false); },
         [](ReplaySide& s) { return std::to_string(s.vehicle->isLocked()); }},
        {59, [](ReplaySide& s) { s.interaction.setVehicleHealth(s.vehicle, 0.5f, false); },
         [](ReplaySide& s) { return std::to_string(s.vehicle->getHealth()); }},
        {22, [](ReplaySide& s) { s.interaction.chat(2, nullptr, "hello", 0, false); },
         [](ReplaySide& s) {
             // Sender and text are joined so that a difference in either fails the comparison. The
             // empty chat is handled first, since back() on an empty list is undefined.
             return s.chat.entries().empty() ? "" : s.chat.entries().back().sender + ": " + s.chat.entries().back().text;
         }},
        {37,
         [](ReplaySide& s) {
             // A copy is edited and passed in, leaving the game's own entry as it was until the
             // operation applies the change. Faction and colour both differ from what the set-up
             // gave Ann.
             UserInitData data = s.kit.game.getUserInitData(2);
             data.faction_id = 0;
             data.color = Ogre::ColourValue(0.5f, 0.25f, 0.0f, 1.0f);
             s.interaction.updatePlayerData(2, data, false);
         },
         [](ReplaySide& s) {
             const UserInitData& data = s.kit.game.getUserInitData(2);
             // Faction and green channel together: once the change is applied this reads "0
             // 0.250000". A quarter is exact as a float, so no rounding can make the two sides
             // differ.
             return std::to_string(data.faction_id) + " " + std::to_string(data.color.g);
         }},
        {47, [](ReplaySide& s) { s.interaction.factionLost(1, 0, false); },
         [](ReplaySide& s) { return std::to_string(s.kit.game.getRegistry().getFaction(1)->isActive()); }},
        {20, [](ReplaySide& s) { s.interaction.announce("Attack!", false); },
         [](ReplaySide& s) { return lastOf(s.kit.hud.messages); }},
        {26,
         [](ReplaySide& s) {
             // The placeholder and its value travel apart, and each side puts the text together
             // itself, so the comparison covers the substitution as well.
             s.interaction.notify(false, "%x left", {{"%x", "Ann"}}, "misc", false);
         },
         [](ReplaySide& s) { return lastOf(s.kit.hud.messages); }},
        {25,
         [](ReplaySide& s) {
             // The position (-1, 0, 0) stands for none. That makes the text a message line that
             // the observer can find; with a real position it would become a text on the map.
             s.interaction.showMessage(false, "%who wins", -1, Ogre::Vector3(-1.0f, 0.0f, 0.0f), 1.0f,
                                       {{"%who", "Ann"}}, nullptr, false);
         },
         [](ReplaySide& s) { return lastOf(s.kit.hud.messages); }},
        {65, [&](ReplaySide& s) { s.interaction.characterSayPlain(soldierOf(s), "Go!", false); },
         [](ReplaySide& s) { return lastOf(s.kit.hud.speech); }},
        {69, [&](ReplaySide& s) { s.interaction.characterSay(soldierOf(s), "Hey, wait up", {}, false); },
         [](ReplaySide& s) { return lastOf(s.kit.hud.speech); }},
        {30, [&](ReplaySide& s) { s.interaction.stunCharacter(soldierOf(s), Ogre::Vector3::UNIT_X, nullptr, false); },
         [](ReplaySide& s) { return std::to_string(s.soldier->isStunned()); }},
        {38, [&](ReplaySide& s) { s.interaction.woundCharacter(soldierOf(s), Ogre::Vector3::UNIT_X, nullptr, false); },
         [](ReplaySide& s) { return std::to_string(s.soldier->isWounded()); }},
        {35, [&](ReplaySide& s) { s.interaction.awardRp(soldierOf(s), 3.0f, false); },
         [](ReplaySide& s) { return std::to_string(s.soldier->getPerson()->getJobPoints()); }},
        {29, [&](ReplaySide& s) { s.interaction.awardXp(soldierOf(s), 0.25f, false); },
         [](ReplaySide& s) { return std::to_string(s.soldier->getPerson()->getAuthority()); }},
        {14,
         [&](ReplaySide& s) {
             // The soldier goes from x 185 in block (5, 5) to x 220 in block (6, 5), so both the
             // position and the block have something to show.
             s.interaction.placeCharacter(soldierOf(s), s.kit.game.getBlockGrid().getBlock(6, 5),
                                          Ogre::Vector3(220.0f, 1.0f, 185.0f), nullptr, false);
         },
         [](ReplaySide& s) {
             // Position is read from the soldier and the block from its person, two separate
             // records. A replay that updated just one of them would fail here.
             return std::to_string(s.soldier->getPosition().x) + " " +
                    std::to_string(s.kit.game.getBlockGrid().getBlockIndex(s.soldier->getPerson()->getWorldBlock()));
         }},
        {55, [&](ReplaySide& s) { s.interaction.killCharacter(soldierOf(s), true, false); },
         [](ReplaySide& s) { return std::to_string(s.soldier->isDead()); }},
        {15, [](ReplaySide& s) { s.interaction.spawnWeapon(0, REPLAY_SPOT, Ogre::Vector3::ZERO, 31, true, "", false); },
         [](ReplaySide& s) { return std::to_string(s.kit.game.getRegistry().findWeaponBySyncUid(31) != nullptr); }},
        {36, [](ReplaySide& s) { s.interaction.spawnCarryItem(0, REPLAY_SPOT, Ogre::Vector3::ZERO, "", 33, false); },
         [](ReplaySide& s) { return std::to_string(s.kit.game.getRegistry().findCarryItem(33) != nullptr); }},
        {17,
         [](ReplaySide& s) {
             // The sync id is chosen by the test, so the observer can look the grenade up by 35 on
             // either side without knowing what the game would have numbered it.
             s.interaction.spawnGrenade(0, REPLAY_SPOT, Ogre::Vector3::ZERO, false, nullptr, 35, "", false);
         },
         [](ReplaySide& s) { return std::to_string(s.kit.game.getRegistry().findGrenadeBySyncUid(35) != nullptr); }},
        {46,
         [](ReplaySide& s) {
             // The weapon list is set on the server alone, so a client that ends up with one entry
             // must have got it from the event. Slave mode is what tells the two sides apart
             // inside a row.
             if (!s.kit.game.isSlaveMode())
                 s.kit.game.getRegistry().getFaction(1)->getSoldierGroup(0)->setWeapons({s.weapon});
             s.interaction.sendFactionResources(1, 0, 2, false);
         },
         [](ReplaySide& s) {
             return std::to_string(s.kit.game.getRegistry().getFaction(1)->getSoldierGroup(0)->getWeapons().size());
         }},
    };
    // Each row gets its own pair, so no row sees the leftovers of another and the rows can stand
    // in any order.
    for (const Case& entry : cases) {
        ReplayPair pair;
        const std::string before = entry.observe(pair.client);
        entry.call(pair.server);
        const std::string applied = entry.observe(pair.server);
        // Guards the comparison below: if the call changed nothing, both sides would agree without
        // a single event having been applied.
        EXPECT_NE(applied, before) << "code " << entry.code;
        EXPECT_TRUE(pair.replay()) << "code " << entry.code;
        EXPECT_EQ(entry.observe(pair.client), applied) << "code " << entry.code;
        // A mirroring client calling it itself changes nothing.
        ReplayPair untouched;
        entry.call(untouched.client);
        // The expected value was read from another pair. An observer may therefore report just
        // what comes out alike in each fresh pair, such as ids and counts, and never an address.
        EXPECT_EQ(entry.observe(untouched.client), before) << "code " << entry.code;
    }
}

// The codes the table above leaves out, each a server call and what a player
// can see of it; a row's preparation runs on both sides first. A mirroring
// client calling the operation itself changes nothing, except a removal.
TEST(InteractionRoundTrip, TheOtherCodesReachTheClientToo) {
    // Adds two things to the row type of the table above: a preparation that brings a side into
    // the state the call needs, and a flag for what a mirroring client's own call does.
    struct Case {
        int code;
        std::function<void(ReplaySide&)> prepare;
        std::function<void(ReplaySide&)> call;
        std::function<std::string(ReplaySide&)> observe;
        // True for the removal of a character, code 12, and false for the other rows, the removal
        // of a vehicle included.
        bool localCallApplies;
    };
    const auto none = [](ReplaySide&) {};
    const auto dead = [](ReplaySide& s) { return std::to_string(s.soldier->isDead()); };
    // Builds an observer for one sync id. A missing grenade reads "none", otherwise the armed flag
    // and the height are given, so the same observer serves rows that make a grenade, throw one or
    // defuse one. The id is captured by value because the parameter is gone once the observer has
    // been returned.
    const auto grenade = [](int32_t id) {
        return [id](ReplaySide& s) {
            const Grenade* found = s.kit.game.getRegistry().findGrenadeBySyncUid(id);
            return found ? std::to_string(found->isArmed()) + " " + std::to_string(found->getPosition().y) : "none";
        };
    };
    const auto lyingGrenade = [](ReplaySide& s) {
        // Id 36 on both sides, so that an event naming the grenade finds its counterpart on the
        // client.
        s.kit.game.spawnGrenade(0, REPLAY_SPOT, Ogre::Vector3::ZERO, true, nullptr, "", 36);
    };
    // Grenades of a kind a soldier carries three of.
    const auto carriable = [](ReplaySide& s) {
        Capacity capacity;
        capacity.source_value = -1000.0f;
        capacity.value = 3;
        s.kit.game.getContent().getProjectileSpec(0)->capacityLevels.set(capacity);
    };
    // Three of them in the equipment slot.
    const auto equipped = [&](ReplaySide& s) {
        // The carrying limit is raised to three before the slot is given three grenades.
        carriable(s);
        ItemSlot slot;
        slot.setIndex(0);
        slot.amount = 3;
        s.soldier->getPerson()->setItemSlot(2, slot);
    };
    // Reads the equipment slot and the backpack together, since the item rows move things between
    // the two. A prepared soldier starts with 3 in the slot, and an item lost on the way shows as
    // clearly as one that never moved.
    const auto items = [](ReplaySide& s) {
        const Person* person = s.soldier->getPerson();
        return std::to_string(person->getItemSlot(2).amount) + " " +
               std::to_string(person->getBackpack().getItems().size());
    };
    // Names a stored item of key (1, 0), the key that the backpack row adds. The container is the
    // part that varies, and the id is built against the side's own game.
    const auto stored = [](ReplaySide& s, int32_t source) {
        return makeStoredItemPickupId(&s.kit.game, ItemKey(1, 0), source, "", Ogre::Vector3::ZERO);
    };
    // Both call rows ask for index 0, so one kind must be listed first. An index with no kind
    // behind it draws just a warning, as the ServerApplies tests show.
    const auto withCall = [](ReplaySide& s) {
        CallSpec* call = new CallSpec();
        call->slot = 0;
        GameTestAccess::callSpecs(s.kit.game).push_back(call);
    };
    const auto calls = [](ReplaySide& s) {
        return std::to_string(s.kit.game.getRegistry().getFaction(0)->getCallRequests().size());
    };
    // The set-up makes a vehicle without listing its kind. The rows that create one by index need
    // the kind at index 0 of the game's list.
    const auto listedKind = [](ReplaySide& s) {
        GameTestAccess::vehicleSpecs(s.kit.game).push_back(s.vehicle->getSpec());
    };
    const auto vehicleWithId = [](int32_t id) {
        return [id](ReplaySide& s) { return std::to_string(s.kit.game.getRegistry().findVehicle(id) != nullptr); };
    };
    // Covers two rows: an impact shows in the health and a removal in the flag.
    const auto vehicleState = [](ReplaySide& s) {
        return std::to_string(s.vehicle->getHealth()) + " " + std::to_string(s.vehicle->isReadyForRemoval());
    };
    const auto wounded = [](ReplaySide& s) { s.soldier->setWounded(true, Ogre::Vector3::UNIT_X); };
    const auto seated = [](ReplaySide& s) {
        // Mode 2 lets someone else send the occupant out. Under mode 0 the same takeover would
        // leave the jump unpressed and the row would show no change.
        s.vehicle->getSpec()->characterLeaveRequestMode = 2;
        s.soldier->setVehicle(s.vehicle, 0);
    };
    // The server's new person of block (6, 5); the client learns of it
    // from the event. Both sides pool a body for faction 0's group.
    const auto poolBody = [](ReplaySide& s) {
        s.kit.addSoldierModel(s.kit.game.getRegistry().getFaction(0));
        GameTestAccess::removedCharacters(s.kit.game)[0].push_back(s.kit.makeUnboundSoldier());
        if (!s.kit.game.isSlaveMode())
            s.kit.makePerson(6, 5);
    };
    // Gives the number of soldiers, the newest one's person id and its block. A client that made a
    // soldier for the wrong person, or put it in the wrong block, differs in the second or third
    // part.
    const auto lastSoldier = [](ReplaySide& s) {
        const Character* last = s.kit.game.getRegistry().getCharacters().back();
        return std::to_string(s.kit.game.getRegistry().getCharacters().size()) + " " +
               std::to_string(last->getPersonId()) + " " +
               std::to_string(s.kit.game.getBlockGrid().getBlockIndex(last->getWorldBlock()));
    };
    const auto shieldInHand = [](ReplaySide& s) {
        // The kind gets its shield before the weapon is made from it. The weapon is then set both
        // as primary and as current, since the observer asks the current weapon for its shield.
        s.weapon->shields.emplace_back();
        Weapon* shielded = s.kit.game.createWeapon(0, 60);
        s.soldier->setPrimaryWeapon(shielded, true);
        s.soldier->setCurrentWeapon(shielded);
    };
    // The trigger is changed on the kind first and the grenade laid afterwards, so the grenade
    // comes from a kind that already has its remote trigger.
    const auto remoteCharge = [&](ReplaySide& s) {
        ProjectileSpec& projectile = s.kit.game.getContent().getProjectileSpec(0)->projectile;
        projectile.triggerKind = ProjectileSpec::TRIGGER_REMOTE;
        projectile.setTrigger(new CharacterInputTrigger());
        lyingGrenade(s);
    };
    // Machine 2's soldier, whose record counts the tag "flag".
    const auto countsFlags = [](ReplaySide& s) {
        // The counter is listed in the content before the user record is built from the game; that
        // is how it comes to be the record's last monitor, where the observer looks for it.
        StatsCounterConfig* flags = new StatsCounterConfig();
        CustomStatCriteria criteria;
        criteria.tag = "flag";
        criteria.targets = {5};
        flags->customStatCriteria.push_back(criteria);
        flags->levels.emplace_back();
        flags->finalize();
        s.kit.game.getContent().getStatsCounterConfigs().push_back(flags);
        GameTestAccess::userStats(s.kit.game)[2] = UserStats(2, true, &s.kit.game);
        // Ties the soldier to user record 2, so that a statistic named for the soldier is counted
        // there.
        s.soldier->setPlayerId(2);
    };
    // A client is one once connected: machine 2 here.
    const auto welcomed = [](ReplaySide& s) {
        if (s.kit.game.isSlaveMode())
            s.kit.game.setNetworkHost(new ReplayWelcomedClient(2));
    };
    const std::vector<Case> cases = {
        {0, [](ReplaySide& s) { s.weapon->bullet = &s.bullet; },
         [](ReplaySide& s) {
             // The shooter is not the local player on either side. That matters on the client,
             // which does not fire the local player's own shot again when it comes back in an
             // event.
             s.interaction.fireBullet(REPLAY_SPOT + Ogre::Vector3::UNIT_Y, Ogre::Vector3(0.0f, 0.0f, 2.0f), s.soldier,
                                      0, false);
         },
         [](ReplaySide& s) { return std::to_string(s.kit.game.getRegistry().getBullets().size()); }, false},
        {1, none,
         [](ReplaySide& s) {
             s.interaction.launchProjectile(REPLAY_SPOT, Ogre::Vector3::UNIT_Y, nullptr, -1, 44, false);
         },
         grenade(44), false},
        {2, lyingGrenade,
         [](ReplaySide& s) {
             // Thrown from two units above the place where the grenade lies, so the height in the
             // observer changes along with anything else the throw does. The grenade is looked up
             // on the side being called, as each game has its own.
             s.interaction.throwGrenade(s.kit.game.getRegistry().findGrenadeBySyncUid(36), nullptr,
                                        REPLAY_SPOT + Ogre::Vector3(0.0f, 2.0f, 0.0f), Ogre::Vector3::UNIT_X, false);
         },
         grenade(36), false},
        {3, withCall, [](ReplaySide& s) { s.interaction.requestCall(REPLAY_SPOT, 0, s.soldier, false); }, calls, false},
        {64, withCall, [](ReplaySide& s) { s.interaction.createCall(REPLAY_SPOT, 0, 0, false); }, calls, false},
        {5, none,
         [](ReplaySide& s) {
             // The true before the last argument is what makes the hit kill. With false there, a
             // stab answers 0, as the test on kills shows.
             s.interaction.stabCharacter(s.soldier, REPLAY_SPOT, Ogre::Vector3::ZERO, nullptr, -1, true, false);
         },
         dead, false},
        {6, none,
         [](ReplaySide& s) {
             s.interaction.shootCharacter(s.soldier, 0, Ogre::Vector3::ZERO, nullptr, -1, true, false);
         },
         dead, false},
        {7, none,
         [](ReplaySide& s) {
             s.interaction.blastCharacter(s.soldier, Ogre::Vector3::UNIT_X, 1.0f, 2.0f, nullptr, 1, 0, false);
         },
         dead, false},
        {8, none,
         [](ReplaySide& s) { s.interaction.runOverCharacter(s.soldier, Ogre::Vector3::UNIT_X, s.vehicle, false); },
         dead, false},
        {10, none,
         [](ReplaySide& s) {
             // Health falls on the server and the client has to arrive at the same figure, since
             // the observer compares it as text with six decimals.
             s.interaction.vehicleImpact(s.vehicle, s.vehicle->getPosition(), 5.0f, 1.0f, 0.25f, 0.0f, nullptr,
                                         false, false);
         },
         vehicleState, false},
        {41, none, [](ReplaySide& s) { s.interaction.removeVehicle(s.vehicle, false); }, vehicleState, false},
        {11,
         [&](ReplaySide& s) {
             // The order matters: the equipment is filled first and the grenade amount then put to
             // 0, which leaves the resupply something to raise.
             equipped(s);
             s.soldier->getPerson()->setGrenadeAmount(0);
         },
         [](ReplaySide& s) { s.interaction.resupplyCharacter(s.soldier, false); },
         [](ReplaySide& s) { return std::to_string(s.soldier->getPerson()->getGrenadeAmount()); }, false},
        {40, equipped,
         [&](ReplaySide& s) { s.interaction.consumeItems(s.soldier, stored(s, EQUIP_ITEM_CONTAINER), false); }, items,
         false},
        {33, equipped,
         [&](ReplaySide& s) {
             s.interaction.transferItems(s.soldier, stored(s, EQUIP_ITEM_CONTAINER), BACKPACK_ITEM_CONTAINER, 0,
                                         false);
         },
         items, false},
        {32, equipped,
         [&](ReplaySide& s) { s.interaction.pickUpToBackpack(s.soldier, stored(s, EQUIP_ITEM_CONTAINER), false); },
         items, false},
        // A grenade kind for the grenade slot (slot key 0; a definition
        // without one has 1) from the backpack into the equipment.
        {34,
         [&](ReplaySide& s) {
             carriable(s);
             s.kit.game.getContent().getProjectileSpec(0)->slot = 0;
             s.soldier->getPerson()->getBackpack().add(ItemKey(1, 0));
         },
         [&](ReplaySide& s) {
             s.interaction.equipItem(s.soldier, stored(s, BACKPACK_ITEM_CONTAINER), BACKPACK_ITEM_CONTAINER, -1,
                                     false);
         },
         items, false},
        {13, poolBody,
         [](ReplaySide& s) {
             // On the server the last person is the one just prepared in block (6, 5). An
             // untouched client has made no such person, so there the call gets the soldier's own,
             // and must still change nothing.
             s.interaction.createPerson(s.kit.game.getRegistry().getPersons().back(), s.kit.game.getBlockGrid().getBlock(6, 5),
                                        Ogre::Vector3(220.0f, 0.0f, 185.0f), -1, false);
         },
         lastSoldier, false},
        {31, shieldInHand, [](ReplaySide& s) { s.interaction.spendWeaponShield(s.soldier, 0, false); },
         [](ReplaySide& s) { return std::to_string(s.soldier->getCurrentWeapon()->getShieldHealth(0)); }, false},
        {52, remoteCharge,
         [](ReplaySide& s) { s.interaction.detonateGrenade(s.kit.game.getRegistry().findGrenadeBySyncUid(36), false); },
         [](ReplaySide& s) {
             // A detonated charge may be marked as expired or already be gone. Either differs from
             // a charge that is still lying there.
             const Grenade* charge = s.kit.game.getRegistry().findGrenadeBySyncUid(36);
             return charge ? std::to_string(charge->isExpired()) : "none";
         },
         false},
        {57, countsFlags, [](ReplaySide& s) { s.interaction.addCustomStat(s.soldier, "flag", false); },
         [](ReplaySide& s) {
             const UserStats& record = s.kit.game.getUserStats()[2];
             // The cast is made on a reference, so a monitor of another type throws and fails the
             // test instead of being read as a counter.
             const auto& counter = dynamic_cast<const GenericStatsCounter&>(*record.getMonitors().back());
             return std::to_string(counter.getCounts()[0]);
         },
         false},
        {44,
         [&](ReplaySide& s) {
             welcomed(s);
             // The name is set on the server alone, so the client can learn it just from the event
             // sent to machine 2.
             if (!s.kit.game.isSlaveMode())
                 GameTestAccess::serverSettings(s.kit.game).server_name = "Night ops";
         },
         [](ReplaySide& s) { s.interaction.sendServerSettings(2, s.kit.game.getServerSettings(), false); },
         [](ReplaySide& s) { return s.kit.game.getServerSettings().server_name; }, false},
        {45,
         [&](ReplaySide& s) {
             welcomed(s);
             // One kill is counted in the server's record for machine 2 and none in the client's,
             // which gives the sent record a visible difference.
             if (!s.kit.game.isSlaveMode())
                 GameTestAccess::userStats(s.kit.game)[2].countVirtualKill();
         },
         [](ReplaySide& s) {
             const Game& game = s.kit.game;
             s.interaction.sendUserStats(2, game.getUserStats()[2], game.getUserMatchStats()[2], false, false);
         },
         [](ReplaySide& s) { return std::to_string(s.kit.game.getUserStats()[2].getKills()); }, false},
        {12, none, [](ReplaySide& s) { s.interaction.removeCharacter(s.soldier, false); },
         [](ReplaySide& s) {
             // Counts the pointer in the list, 1 before the removal and 0 after. The soldier
             // itself is not touched, so its state after the removal does not matter here.
             const std::vector<Character*>& all = s.kit.game.getRegistry().getCharacters();
             return std::to_string(std::count(all.begin(), all.end(), s.soldier));
         },
         true},
        {16, listedKind,
         [](ReplaySide& s) {
             // Vehicle id 41 and weapon id 51 are given outright. The observer then looks for 41,
             // which neither side has before the call.
             s.interaction.spawnVehicle(0, REPLAY_SPOT, Ogre::Quaternion::IDENTITY, -1, 1, 41, 51, false);
         },
         vehicleWithId(41), false},
        {49, listedKind,
         [](ReplaySide& s) {
             s.interaction.createVehicle(0, REPLAY_SPOT, Ogre::Quaternion::IDENTITY, 1, 42, 52, true, false);
         },
         vehicleWithId(42), false},
        {19, [](ReplaySide& s) { s.kit.spec->texts.add("we are attacking a base", "%base_name is under fire", 0); },
         [](ReplaySide& s) { s.interaction.notifyBaseCombat(s.base->getWorldBlock(), false); },
         [](ReplaySide& s) { return lastOf(s.kit.hud.messages); }, false},
        {21, none, [](ReplaySide& s) { s.interaction.setUserCharacter(3, s.soldier, false, false); },
         [](ReplaySide& s) { return std::to_string(s.kit.game.getUserCharacters()[3] == s.soldier); }, false},
        {28,
         [](ReplaySide& s) {
             // Old and new weapon are of the same kind, index 0, so the change from id 60 to id 61
             // is the one sign that the weapon was replaced.
             Weapon* rifle = s.kit.game.createWeapon(0, 60);
             s.soldier->setPrimaryWeapon(rifle, true);
         },
         [](ReplaySide& s) { s.interaction.replacePrimaryWeapon(s.soldier, 0, 61, false); },
         [](ReplaySide& s) {
             const Weapon* held = s.soldier->getPrimaryWeapon();
             return held ? std::to_string(held->getId()) : "none";
         },
         false},
        {39, wounded, [](ReplaySide& s) { s.interaction.unwoundCharacter(s.soldier, nullptr, false); },
         [](ReplaySide& s) { return std::to_string(s.soldier->isWounded()); }, false},
        {54, seated, [](ReplaySide& s) { s.interaction.takeOverVehicle(s.soldier, nullptr, true, false); },
         [](ReplaySide& s) { return std::to_string(s.soldier->isJumpPressed()); }, false},
        {43, [](ReplaySide& s) { s.kit.game.getRegistry().getFaction(1)->init(&s.kit.game); },
         [](ReplaySide& s) { s.interaction.spotVehicle(s.vehicle, nullptr, 1, false); },
         [](ReplaySide& s) {
             return std::to_string(s.kit.game.getRegistry().getFaction(1)->getSpottedEnemyVehicles().size());
         },
         false},
        {48, none, [](ReplaySide& s) { s.interaction.factionWon(1, 2, false); },
         [](ReplaySide& s) { return std::to_string(s.kit.game.isGameOver()); }, false},
        {50,
         [](ReplaySide& s) {
             // Marker 6 exists on the server alone, so finding it on the client means that it
             // travelled with the event.
             if (!s.kit.game.isSlaveMode())
                 s.kit.game.getRegistry().getFaction(1)->setMarker(6, FactionControl::Marker());
         },
         [](ReplaySide& s) { s.interaction.sendMapMarkers(1, -1, false); },
         [](ReplaySide& s) { return std::to_string(s.kit.game.getRegistry().getFaction(1)->getMarkers().count(6)); },
         false},
        {51, none,
         [](ReplaySide& s) {
             s.interaction.spawnProjectile(0, REPLAY_SPOT, Ogre::Vector3::UNIT_Y, s.soldier->getPerson(), 45, false);
         },
         grenade(45), false},
        {53, lyingGrenade,
         [](ReplaySide& s) {
             s.interaction.defuseGrenade(s.kit.game.getRegistry().findGrenadeBySyncUid(36), s.soldier, false);
         },
         grenade(36), false},
        {56,
         [](ReplaySide& s) {
             if (!s.kit.game.isSlaveMode())
                 s.situation.getFactions()[1].name = "Reds";
         },
         [](ReplaySide& s) { s.interaction.sendWorldSituation(-1, false); },
         [](ReplaySide& s) { return std::to_string(s.situation.getFactions().count(1)); }, false},
        {58,
         [](ReplaySide& s) {
             if (!s.kit.game.isSlaveMode())
                 GameTestAccess::userInitData(s.kit.game)[2].name = "Anna";
         },
         [](ReplaySide& s) { s.interaction.sendUsers(2, false); },
         [](ReplaySide& s) { return s.kit.game.getUserInitData(2).name; }, false},
        {61, [](ReplaySide& s) { GameTestAccess::scoreEntries(s.kit.game).resize(2); },
         [](ReplaySide& s) {
             // Index 1 must already exist, which is why the preparation makes the list two entries
             // long on both sides.
             s.interaction.setScoreEntry(1, {"Reds 3", Ogre::ColourValue::Red}, false);
         },
         [](ReplaySide& s) { return s.kit.game.getScoreEntries().at(1).first; }, false},
        {66, none, [](ReplaySide& s) { s.interaction.setCampaignStatus("won", false, false); },
         [](ReplaySide& s) { return s.kit.game.getCampaignCompletionKey(); }, false},
        {67, none, [](ReplaySide& s) { s.interaction.setSoundtrack("battle.ogg", true, false); },
         [](ReplaySide& s) { return s.kit.game.getSoundtrack(); }, false},
        {68, none, [](ReplaySide& s) { s.interaction.playSound("bang.ogg", -1, -1, false); },
         [](ReplaySide& s) { return std::to_string(s.kit.sounds.loaded.size()); }, false},
    };
    for (const Case& entry : cases) {
        ReplayPair pair;
        // Both sides are prepared before the first observation. What the preparation itself
        // changes is thus part of the starting value and cannot pass for an effect of the call.
        entry.prepare(pair.server);
        entry.prepare(pair.client);
        const std::string before = entry.observe(pair.client);
        entry.call(pair.server);
        const std::string applied = entry.observe(pair.server);
        EXPECT_NE(applied, before) << "code " << entry.code;
        EXPECT_TRUE(pair.replay()) << "code " << entry.code;
        EXPECT_EQ(entry.observe(pair.client), applied) << "code " << entry.code;
        ReplayPair untouched;
        entry.prepare(untouched.client);
        entry.call(untouched.client);
        // Compares two truths instead of two values: whether the client's own call changed what
        // can be seen, and whether the row says that it should.
        EXPECT_EQ(entry.observe(untouched.client) != before, entry.localCallApplies) << "code " << entry.code;
    }
}

// A reused wreck's mounted weapons are numbered on from the given id, on the
// server and, replayed, on the client.
TEST(InteractionRoundTrip, AReusedWreckNumbersItsMountedWeaponsOnFromTheGivenId) {
    ReplayPair pair;
    // The wreck and its kind are made alike on both sides, because the client has to find a wreck
    // of its own to reuse when the event arrives.
    for (ReplaySide* side : {&pair.server, &pair.client}) {
        // A second kind with two guns.
        VehicleSpec& spec = side->vehicles.define();
        TurretSpec turret;
        turret.weaponIndex = 0;
        spec.turrets = {turret, turret};
        // Index 0 is the kind of the standing vehicle and index 1 the one with two guns, which the
        // call below asks for.
        GameTestAccess::vehicleSpecs(side->kit.game) = {side->vehicle->getSpec(), &spec};
        Vehicle& wreck = side->vehicles.spawn(&side->kit.game, spec, Ogre::Vector3(210.0f, 0.0f, 200.0f));
        // A dynamic and broken vehicle counts as removable, and so can be taken for a new one of
        // its kind.
        wreck.setDynamic(true);
        wreck.setBroken(true);
        // The guns start as 60 and 61, so that the expected 50 and 51 can come from nothing but
        // the renumbering.
        for (int32_t id : {60, 61}) {
            Weapon* gun = side->kit.makeWeapon(side->weapon);
            gun->setId(id);
            wreck.addTurret(gun);
        }
        GameTestAccess::vehicles(side->kit.game).push_back(&wreck);
    }
    // Vehicle id 40 and first weapon id 50: the wreck becomes vehicle 40, its first gun 50 and its
    // second 51.
    pair.server.interaction.createVehicle(1, REPLAY_SPOT, Ogre::Quaternion::IDENTITY, 1, 40, 50, false, false);
    EXPECT_TRUE(pair.replay());
    for (ReplaySide* side : {&pair.server, &pair.client}) {
        const Vehicle* reused = side->kit.game.getRegistry().findVehicle(40);
        ASSERT_NE(reused, nullptr);
        ASSERT_EQ(reused->getTurrets().size(), 2u);
        EXPECT_EQ(reused->getTurretWeapon(0)->getId(), 50);
        EXPECT_EQ(reused->getTurretWeapon(1)->getId(), 51);
    }
}

// A peer's vehicle, turret and weapon ids at the ends of the range: a reused
// wreck, a new vehicle and a new soldier with two weapons take them without
// carrying the counters past the range.
TEST(InteractionRoundTrip, SyncIdsAtTheEndsOfTheRangeNeverCarryTheCountersPastIt) {
    // The first value is the largest id that is accepted. The other four lie outside the range, at
    // both ends of what an int32 can hold, where adding one could overflow or bring a counter to a
    // wrong place.
    for (int32_t id : {LARGEST_SYNC_ID, INT32_MAX - 1, INT32_MAX, -1, INT32_MIN}) {
        SCOPED_TRACE(id);
        ReplayPair pair;
        for (ReplaySide* side : {&pair.server, &pair.client}) {
            VehicleSpec& spec = side->vehicles.define();
            TurretSpec turret;
            turret.weaponIndex = 0;
            spec.turrets = {turret, turret};
            GameTestAccess::vehicleSpecs(side->kit.game) = {side->vehicle->getSpec(), &spec};
            Vehicle& wreck = side->vehicles.spawn(&side->kit.game, spec, Ogre::Vector3(210.0f, 0.0f, 200.0f));
            wreck.setDynamic(true);
            wreck.setBroken(true);
            // These guns get no id from the test; the call has to number them.
            for (int32_t slot = 0; slot < 2; ++slot)
                wreck.addTurret(side->kit.makeWeapon(side->weapon));
            GameTestAccess::vehicles(side->kit.game).push_back(&wreck);
            side->kit.addSoldierModel(side->kit.game.getRegistry().getFaction(0));
            GameTestAccess::removedCharacters(side->kit.game)[0].push_back(side->kit.makeUnboundSoldier());
        }
        // Made on the server alone and described to the client by the event. With one secondary
        // weapon besides the primary, the new soldier needs two weapon ids, the given one and the
        // next.
        Person* person = pair.server.kit.makePerson(6, 5);
        person->setPrimaryWeapon(0);
        person->setSecondaryWeapon(0);
        person->setSecondaryWeaponAmount(1);
        // The first call takes the one wreck of this kind and the second, finding none left, makes
        // a new vehicle. Both ways of getting a vehicle are thus tried with the same id.
        for (int32_t made = 0; made < 2; ++made)
            pair.server.interaction.createVehicle(1, REPLAY_SPOT, Ogre::Quaternion::IDENTITY, 1, id, id, false, false);
        pair.server.interaction.createPerson(person, pair.server.kit.game.getBlockGrid().getBlock(6, 5),
                                             Ogre::Vector3(220.0f, 0.0f, 185.0f), id, false);
        EXPECT_TRUE(pair.replay()) << lastOf(pair.capture.lines());
        // Both games number only a few objects after the id.
        const int32_t bound = id == LARGEST_SYNC_ID ? LARGEST_SYNC_ID + 100 : 100;
        for (ReplaySide* side : {&pair.server, &pair.client}) {
            EXPECT_LT(side->kit.game.getRegistry().getNextWeaponSyncUid(), bound);
            EXPECT_LT(side->kit.game.getRegistry().getNextVehicleSyncUid(), bound);
        }
        const Vehicle* taken = pair.client.kit.game.getRegistry().findVehicle(id);
        // Compares two booleans, which covers both outcomes: the accepted id must be found and the
        // four others must not.
        EXPECT_EQ(taken != nullptr, id == LARGEST_SYNC_ID);
        if (taken) {
            EXPECT_EQ(taken->getTurretWeapon(0)->getId(), id);
        }
        // The newest character is the one that the replayed event has just added.
        const Character* soldier = pair.client.kit.game.getRegistry().getCharacters().back();
        // The second weapon has to exist even when the given id was refused, because the soldier
        // is then numbered from the game's own counter.
        ASSERT_NE(soldier->getSecondaryWeapon(), nullptr);
        EXPECT_EQ(soldier->getPrimaryWeapon()->getId() == id, id == LARGEST_SYNC_ID);
    }
}

// Static object ids come from one counter in a program, so both games list
// the same crate here: the server's blast fells it, it is put back up, and
// the client's replay fells it again.
TEST(InteractionRoundTrip, AFelledObjectFallsOnTheClientToo) {
    ReplayPair pair;
    const Ogre::Vector3 from = REPLAY_SPOT + Ogre::Vector3(3.0f, 0.0f, 0.0f);
    // One object is shared by both games and owned here, so that its id is the same in both lists.
    std::unique_ptr<StaticObject> crate =
        TestSupport::makeWallPiece(&pair.client.kit.game, from, from + Ogre::Vector3::UNIT_X, 1.0f);
    crate->setDestructible(true);
    for (ReplaySide* side : {&pair.server, &pair.client})
        GameTestAccess::staticObjects(side->kit.game).push_back(crate.get());
    pair.server.interaction.destroyStaticObject(crate.get(), 1.0f, 4.0f, Ogre::Vector3::UNIT_X, false);
    EXPECT_FALSE(crate->isIntact());
    // The server's call has already felled the shared crate. Without putting it back up, the last
    // check would hold even if the replay did nothing.
    crate->setIntact(true);
    EXPECT_TRUE(pair.replay());
    EXPECT_FALSE(crate->isIntact());
    // The crate is destroyed before the pair when the test ends, so both games must drop their
    // pointers to it first.
    for (ReplaySide* side : {&pair.server, &pair.client})
        GameTestAccess::staticObjects(side->kit.game).clear();
}

// A connected client replaying the server's map change loads the same map
// and overlays, and connects again after.
TEST(InteractionRoundTrip, AMapChangeTakesTheClientToTheServersMap) {
    // Declared before the pair so that it outlives the client's game, which belongs to it.
    Application application;
    ReplayPair pair(&application);
    pair.client.kit.game.setNetworkHost(new ReplayWelcomedClient(2));
    pair.server.interaction.changeMap("maps/hill", {"overlays/night"}, "", {7}, false);
    EXPECT_TRUE(pair.replay());
    // The change is a request left with the application, not something carried out during the
    // replay, so the test looks at what was asked for.
    const PendingModeChange& change = application.pendingModeChange();
    EXPECT_TRUE(change.isRequested());
    EXPECT_EQ(change.mapLocation, "maps/hill");
    EXPECT_EQ(change.packages, std::vector<std::string>{"overlays/night"});
    EXPECT_EQ(change.workshopItems, std::vector<uint64_t>{7});
    // The call that is to run when the map is loaded; it is what takes the client back to the
    // server.
    EXPECT_NE(change.completionCall, nullptr);
    // The number of overlays is logged first and then each one on an indented line of its own.
    EXPECT_TRUE(pair.capture.contains("server overlays, 1"));
    EXPECT_TRUE(pair.capture.contains("  overlays/night"));
}

// A client on its own, for streams written by hand.
struct ReplayClient : ::testing::Test {
    // Applies one hand-written stream and answers whether it was read to its end without being
    // refused.
    bool apply(const std::string& stream) {
        std::istringstream in(stream);
        return side.interaction.applyEvents(in);
    }
    // These helpers use the same writers as real streams and return strings, so a test can put an
    // event together with plus signs in the order of its fields.
    static std::string i32(int32_t value) {
        std::ostringstream out;
        writeInt32(out, value);
        return out.str();
    }
    static std::string f32(float value) {
        std::ostringstream out;
        writeFloat(out, value);
        return out.str();
    }
    // A text travels as its length and then its bytes, with no terminator. "hi" becomes the number
    // 2 in four bytes followed by the two letters, six bytes in all.
    static std::string str(const std::string& text) { return i32(int32_t(text.size())) + text; }

    TestSupport::LogCapture capture;
    // No mirrored person is given, so this side makes its own. The soldier's person id has to be
    // read from it when an event is written.
    ReplaySide side{true};
    Game& game = side.kit.game;
};

TEST_F(ReplayClient, FillersAndTheEmptyStreamApplyNothingQuietly) {
    // The capture has been listening since before the side was built, so lines from the set-up are
    // dropped first.
    capture.clear();
    EXPECT_TRUE(apply(""));
    // Codes 0x04 and 0xFF take up one byte each and carry no fields. The three bytes are read as
    // three fillers.
    EXPECT_TRUE(apply(bytes({0x04, 0xFF, 0x04})));
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_TRUE(side.kit.hud.messages.empty());
}

TEST_F(ReplayClient, AnUndefinedCodeEndsTheStreamWithFailure) {
    // 0x46 is 70, one past the highest code that the tables use. The text before it is shown and
    // the one after it is not: with the length of an unknown event unknown, the reader cannot tell
    // where the next one starts.
    EXPECT_FALSE(apply(bytes({20}) + str("hi") + bytes({0x46, 20}) + str("late")));
    ASSERT_EQ(side.kit.hud.messages.size(), 1u);
    EXPECT_EQ(side.kit.hud.messages[0].substr(0, 3), "hi ");
    EXPECT_TRUE(capture.contains("CHECK, invalid interaction event"));
    // Tried here are the first undefined code, the values on either side of a byte's sign bit, and
    // 0xFE, the last one before the filler 0xFF.
    for (int code : {70, 127, 0x80, 0xFE}) {
        EXPECT_FALSE(apply(bytes({uint8_t(code)}))) << code;
    }
}

TEST_F(ReplayClient, BadPlayerDataIsSkippedAndTheNextEventRead) {
    const std::string colour = f32(1.0f) + f32(1.0f) + f32(1.0f) + f32(1.0f);
    // The bad event is still read through its last colour value. If it were dropped at the machine
    // id, the reader would take the remaining fields for event codes and never reach the score
    // text.
    EXPECT_TRUE(apply(bytes({37}) + i32(-1) + i32(0) + colour + bytes({62}) + str("of 5")));
    EXPECT_TRUE(capture.contains("WARNING, updating player data, invalid machine id -1"));
    EXPECT_EQ(game.getScoreMaxText(), "of 5");
    EXPECT_TRUE(apply(bytes({37}) + i32(2) + i32(9) + colour));
    EXPECT_TRUE(capture.contains("WARNING, updating player data, invalid faction id 9"));
    // Still the faction from the set-up, so the refused one was not written even for a moment that
    // lasted.
    EXPECT_EQ(game.getUserInitData(2).faction_id, 1);
}

TEST_F(ReplayClient, MarkersOfAFactionAreReplacedByTheEvent) {
    game.getRegistry().getFaction(0)->setMarker(4, FactionControl::Marker());
    // Faction 0 with a marker count of 0. The event carries the full set, so an empty one removes
    // marker 4 rather than leaving it alone.
    EXPECT_TRUE(apply(bytes({50}) + i32(0) + i32(0)));
    EXPECT_TRUE(game.getRegistry().getFaction(0)->getMarkers().empty());

    // A faction this game lacks: the markers are read past, with a warning.
    std::ostringstream marker;
    FactionControl::Marker().write(marker);
    // One marker, index 3, follows the unknown faction. Its body has to be read just to reach the
    // score text event behind it.
    EXPECT_TRUE(apply(bytes({50}) + i32(9) + i32(1) + i32(3) + marker.str() + bytes({62}) + str("x")));
    EXPECT_TRUE(capture.containsText("WARNING, interaction event 50, no faction 9"));
    EXPECT_EQ(game.getScoreMaxText(), "x");
}

TEST_F(ReplayClient, AMessageWithoutPositionIsTheCommandersAndACutEventKeepsItsPresets) {
    // Has-position 0: no position travels, and (-1, 0, 0) means none.
    const std::string message = bytes({25, 0}) + str("k") + i32(-1) + bytes({0}) + f32(0.5f) + i32(0) + i32(-1);
    EXPECT_TRUE(apply(message));
    EXPECT_EQ(lastOf(side.kit.hud.messages), "k 8.000000 2");
    // Position (0, 0, 0) is a position: a text on the map, no message line.
    const std::string placed =
        bytes({25, 0}) + str("m") + i32(-1) + bytes({1}) + f32(0) + f32(0) + f32(0) + f32(0.5f) + i32(0) + i32(-1);
    EXPECT_TRUE(apply(placed));
    // The count is still the one from the first message.
    EXPECT_EQ(side.kit.hud.messages.size(), 1u);

    // A weapon event cut after its index: loaded, and the next sync id.
    const int32_t next = game.getRegistry().getNextWeaponSyncUid();
    // The stream holds the code and a one-byte weapon index, and running out after that is not a
    // failure. The fields that never came keep their preset values, and without a sync id the
    // registry gives out its next one.
    EXPECT_TRUE(apply(bytes({15, 0})));
    ASSERT_EQ(game.getRegistry().getFreeWeapons().size(), 1u);
    EXPECT_EQ(game.getRegistry().getFreeWeapons()[0]->getId(), next);
}

TEST_F(ReplayClient, StreamsThatNameNothingOrPointOutsideAreRefused) {
    // A null line means that the row checks the outcome alone and expects no particular log text.
    struct Case {
        const char* name;
        std::string stream;
        bool read;
        const char* line;
    };
    // Five empty lists, the tail of an event of code 46 after its faction and group. The row with
    // an index beyond the lists instead gives the first one a single entry, 5, although one weapon
    // kind exists.
    const std::string emptyLists = i32(0) + i32(0) + i32(0) + i32(0) + i32(0);
    // The soldier's own person, its whole record naming no block.
    Person* own = side.soldier->getPerson();
    WorldBlock* home = own->getWorldBlock();
    // Taken out of its block just while the record is written, so that the record names none. It
    // goes back before any stream is applied.
    own->setWorldBlock(nullptr);
    std::ostringstream adrift;
    // The layout is the code, the person's id, its record, the two block coordinates, the position
    // and a last id. Both coordinates are -1, so neither the record nor the event offers a block.
    writeUInt8(adrift, 13);
    writeInt32(adrift, own->getId());
    own->serialize(adrift);
    writeInt32(adrift, -1);
    writeInt32(adrift, -1);
    writeVector3(adrift, REPLAY_SPOT);
    writeInt32(adrift, -1);
    own->setWorldBlock(home);
    // An unknown faction or group is read past with a warning, and the stream goes on. The other
    // rows end the stream with failure: a missing base, an index outside its list, a person with
    // no block, and map or overlay paths that start at the root, climb with dots or hold a control
    // character.
    const std::vector<Case> cases = {
        {"unknown base", bytes({18}) + i32(9) + bytes({1}), false,
         "CHECK: interaction, govern area set failed, invalid governarea"},
        {"unknown base timer", bytes({23}) + i32(9) + f32(3.0f), false,
         "CHECK: interaction, govern area timer set failed, invalid governarea"},
        {"index beyond the lists", bytes({46}) + i32(1) + i32(0) + i32(1) + i32(5) + i32(0) + i32(0) + i32(0) + i32(0),
         false, nullptr},
        {"unknown faction", bytes({46}) + i32(9) + i32(0) + emptyLists, true,
         "WARNING, interaction event 46, no faction 9, skipped"},
        {"unknown group", bytes({46}) + i32(1) + i32(4) + emptyLists, true,
         "WARNING, interaction event 46, no soldier group 4, skipped"},
        {"map above the content", bytes({24}) + str("../maps/x") + i32(0) + str("") + i32(0), false, nullptr},
        {"absolute map", bytes({24}) + str("/etc") + i32(0) + str("") + i32(0), false, nullptr},
        {"overlay climbing out", bytes({24}) + str("maps/x") + i32(1) + str("a/../../b") + str("") + i32(0), false,
         nullptr},
        {"control character", bytes({24}) + str(std::string("maps\x01x")) + i32(0) + str("") + i32(0), false,
         nullptr},
        {"person without a block", bytes({13}) + i32(77) + i32(-1) + i32(-1), false, nullptr},
        {"soldier's person without a block", adrift.str(), false,
         "CHECK: unserializing person, bad world block, -1, -1 skip=0"},
    };
    for (const Case& entry : cases) {
        // Cleared for each row, so that an expected line cannot have been left by an earlier one.
        capture.clear();
        EXPECT_EQ(apply(entry.stream), entry.read) << entry.name;
        if (entry.line) {
            EXPECT_TRUE(capture.contains(entry.line)) << entry.name;
        }
    }
    // Still the soldier's person alone: refusing person 77 must not leave a half-read one behind.
    EXPECT_EQ(game.getRegistry().getPersons().size(), 1u);
}

TEST_F(ReplayClient, APersonWithASoldierMovesToItsNewBlock) {
    Person* person = side.soldier->getPerson();
    // A local copy carries the changes, so the client's own person stays in block (5, 5) until the
    // event moves it.
    Person moved;
    std::stringstream record;
    person->serialize(record);
    moved.unserialize(record, false);
    moved.setWorldBlock(game.getBlockGrid().getBlock(7, 5));
    std::ostringstream event;
    writeUInt8(event, 13);
    writeInt32(event, person->getId());
    moved.serialize(event);
    // The block coordinates follow the record, which already names the same block, (7, 5).
    writeInt32(event, 7);
    writeInt32(event, 5);
    writeVector3(event, Ogre::Vector3(250.0f, 0.0f, 185.0f));
    writeInt32(event, 3);
    // The copy leaves the block before the event is applied, so the person that arrives there is
    // the client's own.
    moved.setWorldBlock(nullptr);
    const size_t persons = game.getRegistry().getPersons().size();
    const size_t characters = game.getRegistry().getCharacters().size();
    EXPECT_TRUE(apply(event.str()));
    // Person and soldier each hold a block, and both must change. The counts below show that the
    // existing pair was moved and no second one was made.
    EXPECT_EQ(person->getWorldBlock(), game.getBlockGrid().getBlock(7, 5));
    EXPECT_EQ(side.soldier->getWorldBlock(), game.getBlockGrid().getBlock(7, 5));
    EXPECT_EQ(game.getRegistry().getPersons().size(), persons);
    EXPECT_EQ(game.getRegistry().getCharacters().size(), characters);
}

// A server that applies and records, for the applies' own rules.
struct ServerApplies : ::testing::Test {
    // Gives the bytes recorded for the block where the character stands, since events about a
    // character are kept by block.
    std::string block(const Character* character) {
        return side.interaction.getBlockStream(game.getBlockGrid().getBlockIndex(character->getWorldBlock())).str();
    }

    TestSupport::LogCapture capture;
    ReplaySide side{false};
    Game& game = side.kit.game;
    Interaction& interaction = side.interaction;
};

// Remembers whether the match end was shown.
struct MatchEndHud : Visual::HudInterface {
    // Counts the calls, so a test can tell that none was made.
    void showMatchResult(bool) override { ++shown; }
    int shown = 0;
};

TEST_F(ServerApplies, SyncIdsAmountsHeightsAndMissingObjects) {
    const int32_t next = game.getRegistry().getNextWeaponSyncUid();
    // A sync id of -1 asks for the next free one, which was read beforehand because spawning moves
    // the counter on.
    interaction.spawnWeapon(0, REPLAY_SPOT, Ogre::Vector3::ZERO, -1, true, "", false);
    ASSERT_EQ(game.getRegistry().getFreeWeapons().size(), 1u);
    EXPECT_EQ(game.getRegistry().getFreeWeapons()[0]->getId(), next);

    Person* person = side.soldier->getPerson();
    person->setJobPoints(0.25f);
    // 0.25 less 0.5 would be -0.25; the amount stops at 0.
    interaction.awardRp(side.soldier, -0.5f, false);
    EXPECT_FLOAT_EQ(person->getJobPoints(), 0.0f);

    WorldBlock* home = game.getBlockGrid().getBlock(5, 5);
    // This first call brings the soldier up to 40, so that the one after the ground contact is set
    // repeats the height exactly. Keeping the height keeps the contact, while 40.5 ends it.
    interaction.placeCharacter(side.soldier, home, Ogre::Vector3(185.0f, 40.0f, 180.0f), nullptr, false);
    side.soldier->setGroundContact(true, Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Y, nullptr);
    interaction.placeCharacter(side.soldier, home, Ogre::Vector3(185.0f, 40.0f, 180.0f), nullptr, false);
    EXPECT_TRUE(side.soldier->isOnGround());
    interaction.placeCharacter(side.soldier, home, Ogre::Vector3(185.0f, 40.5f, 180.0f), nullptr, false);
    EXPECT_FALSE(side.soldier->isOnGround());

    // No call kinds are listed in this game, so index 5 names nothing. The request is dropped with
    // a warning.
    interaction.requestCall(REPLAY_SPOT, 5, side.soldier, false);
    EXPECT_TRUE(capture.contains("WARNING, trying to request an unknown call, index 5"));

    // Seated in a vehicle whose occupants nobody may send out.
    side.vehicle->getSpec()->characterLeaveRequestMode = 0;
    side.soldier->setVehicle(side.vehicle, 0);
    interaction.takeOverVehicle(side.soldier, nullptr, true, false);
    EXPECT_FALSE(side.soldier->isJumpPressed());
    // Nothing but the mode changes between the two calls, so the jump pressed afterwards is due to
    // it.
    side.vehicle->getSpec()->characterLeaveRequestMode = 2;
    interaction.takeOverVehicle(side.soldier, nullptr, true, false);
    EXPECT_TRUE(side.soldier->isJumpPressed());
}

TEST_F(ServerApplies, KillsAnswerWhatTheirHandlersAnswer) {
    // Each attempt needs a living soldier of its own, and an earlier one may already be dead. The
    // new soldier is listed with the game like the first.
    const auto fresh = [&] {
        Fighter* made = side.kit.makeSoldier(side.kit.makePerson(5, 5));
        made->setPosition(REPLAY_SPOT);
        GameTestAccess::characters(game).push_back(made);
        return made;
    };
    EXPECT_EQ(interaction.shootCharacter(side.soldier, 0, Ogre::Vector3::ZERO, nullptr, -1, true, false), 1);
    // The shot before it was passed true and answers 1; this stab is passed false in the same
    // place and answers 0.
    EXPECT_EQ(interaction.stabCharacter(fresh(), REPLAY_SPOT, Ogre::Vector3::ZERO, nullptr, -1, false, false), 0);
    Fighter* blasted = fresh();
    EXPECT_EQ(interaction.blastCharacter(blasted, Ogre::Vector3::UNIT_X, 1.0f, 2.0f, nullptr, 1, 0, false), 1);
    EXPECT_TRUE(blasted->isDead());
    // Nothing applied, nothing to answer.
    interaction.setApplying(false);
    Fighter* spared = fresh();
    EXPECT_EQ(interaction.shootCharacter(spared, 0, Ogre::Vector3::ZERO, nullptr, -1, true, false), 0);
    EXPECT_FALSE(spared->isDead());
}

TEST_F(ServerApplies, AnApplysFollowingEventsComeAfterItsOwn) {
    // A promotion pays its reward through the interaction.
    Faction* faction = game.getRegistry().getFaction(0);
    faction->addRank(FactionRank(0.0f, "private", ""));
    // Authority of 0.5 is enough for this rank, so the award of 1.0 below promotes the soldier and
    // pays the 10 points set as the reward.
    faction->addRank(FactionRank(0.5f, "corporal", ""));
    game.getContent().getRewardConfig().getReward(RewardConfig::PROMOTION).rp.setAmount(10.0f);
    interaction.awardXp(side.soldier, 1.0f, false);
    const std::string events = block(side.soldier);
    // Two events of nine bytes: one for the code, four for the person's id and four for the
    // amount. Asserted, because the bytes are indexed next.
    ASSERT_EQ(events.size(), 18u);
    // Byte 0 is code 29, the award itself, and byte 9 is code 35, the reward that followed from
    // it. A client replaying them must meet cause and consequence in this order.
    EXPECT_EQ(events[0], 29);
    EXPECT_EQ(events[9], 35);
}

TEST_F(ServerApplies, MatchTextsChatAndMessagesForOneMachine) {
    side.kit.spec->texts.add("enemy has lost their last base", "%faction_name is beaten", 0);
    game.getRegistry().getFaction(1)->setNames("Reds", "Reds");
    interaction.factionLost(1, 0, false);
    // The second call finds the faction already beaten and adds no message, so the list holds one.
    interaction.factionLost(1, 0, false);
    ASSERT_EQ(side.kit.hud.messages.size(), 1u);
    EXPECT_EQ(side.kit.hud.messages[0], "Reds is beaten 10.000000 2");

    // Only faction 0 fields soldiers: no match end shown.
    MatchEndHud hud;
    // A local display takes the kit's place to count match ends. It is put back further down,
    // before this one goes out of scope.
    GameTestAccess::hud(game) = &hud;
    MatchSettings settings = game.getMatchSettings();
    settings.factions.resize(2);
    // With a multiplier of 0 faction 1 fields nobody. The game is still over, but no result is
    // shown.
    settings.factions[1].capacity_multiplier = 0.0f;
    game.getMatchSettings() = settings;
    interaction.factionWon(0, 2, false);
    EXPECT_EQ(hud.shown, 0);
    EXPECT_TRUE(game.isGameOver());
    GameTestAccess::hud(game) = &side.kit.hud;

    // The local machine's chat reaches no chat line; machine 2's does.
    const size_t lines = side.chat.entries().size();
    // Machine 0 is this game's own, which is also why the message for 0 is shown further down and
    // the one for machine 3 is not.
    interaction.chat(0, nullptr, "mine", 0, false);
    EXPECT_EQ(side.chat.entries().size(), lines);
    interaction.chat(2, nullptr, "yours", 0, false);
    ASSERT_EQ(side.chat.entries().size(), lines + 1);
    EXPECT_EQ(side.chat.entries().back().sender, "Ann");

    const size_t shown = side.kit.hud.messages.size();
    interaction.showMessageToPlayer(false, "for three", 3, Ogre::Vector3(-1.0f, 0.0f, 0.0f), {}, false);
    EXPECT_EQ(side.kit.hud.messages.size(), shown);
    interaction.showMessageToPlayer(false, "for me", 0, Ogre::Vector3(-1.0f, 0.0f, 0.0f), {}, false);
    EXPECT_EQ(side.kit.hud.messages.size(), shown + 1);
}

TEST_F(ReplayClient, OnlyTheFirstCampaignStatusCounts) {
    // The byte 0 in the middle ends the first event and the 66 after it begins the second. Both
    // are read without failure, but the second leaves the key as it was.
    EXPECT_TRUE(apply(bytes({66}) + str("won") + bytes({0, 66}) + str("lost") + bytes({0})));
    EXPECT_EQ(game.getCampaignCompletionKey(), "won");
}

TEST_F(ServerApplies, ANewVehicleReusesTheFirstRemovableWreckOfItsKind) {
    VehicleSpec* spec = side.vehicle->getSpec();
    GameTestAccess::vehicleSpecs(game).push_back(spec);
    // Dynamic but not broken, so it must be passed over although it comes first among the three.
    Vehicle& standing = side.vehicles.spawn(&game, *spec, Ogre::Vector3(200.0f, 0.0f, 200.0f));
    standing.setDynamic(true);
    Vehicle& wreck = side.vehicles.spawn(&game, *spec, Ogre::Vector3(210.0f, 0.0f, 200.0f));
    wreck.setDynamic(true);
    wreck.setBroken(true);
    Vehicle& later = side.vehicles.spawn(&game, *spec, Ogre::Vector3(220.0f, 0.0f, 200.0f));
    later.setDynamic(true);
    later.setBroken(true);
    // The order decides: both wrecks are removable, and the one listed earlier is taken.
    for (Vehicle* vehicle : {&standing, &wreck, &later})
        GameTestAccess::vehicles(game).push_back(vehicle);
    const size_t count = game.getRegistry().getVehicles().size();

    interaction.createVehicle(0, REPLAY_SPOT, Ogre::Quaternion::IDENTITY, 1, 40, 50, true, false);
    // The count stays the same because the wreck was taken over in place and no vehicle was added.
    EXPECT_EQ(game.getRegistry().getVehicles().size(), count);
    EXPECT_EQ(wreck.getId(), 40);
    EXPECT_TRUE(wreck.isActive());
    EXPECT_FALSE(wreck.isReadyForRemoval());
    // The other wreck is left as it was, still there for a later vehicle.
    EXPECT_TRUE(later.isReadyForRemoval());
    GameTestAccess::vehicleSpecs(game).clear();
}

TEST_F(ReplayClient, TheLocalPlayersOwnShotIsNotFiredAgain) {
    BulletSpec bullet;
    side.weapon->bullet = &bullet;
    Fighter* other = side.kit.makeSoldier(side.kit.makePerson(5, 5));
    GameTestAccess::characters(game).push_back(other);
    side.kit.setPlayer(side.soldier);
    // Writes an event of code 0 by hand: the position, the velocity, the shooter's person id and a
    // one-byte weapon index. The two shots differ in nothing but the shooter.
    const auto shot = [&](const Character* shooter) {
        std::ostringstream event;
        writeUInt8(event, 0);
        writeVector3(event, REPLAY_SPOT + Ogre::Vector3(0.0f, 1.0f, 0.0f));
        writeVector3(event, Ogre::Vector3(0.0f, 0.0f, 2.0f));
        writeInt32(event, shooter->getPersonId());
        writeUInt8(event, 0);
        return event.str();
    };
    // The event is read without failure and adds no bullet, since the shooter is the local player,
    // whose shot appears when it is fired. The other soldier's shot does add one.
    EXPECT_TRUE(apply(shot(side.soldier)));
    EXPECT_TRUE(game.getRegistry().getBullets().empty());
    EXPECT_TRUE(apply(shot(other)));
    EXPECT_EQ(game.getRegistry().getBullets().size(), 1u);
    // The player's own shot fired here appears at once, unrecorded.
    side.interaction.setRecording(true);
    side.interaction.fireBullet(REPLAY_SPOT + Ogre::Vector3(0.0f, 1.0f, 0.0f), Ogre::Vector3(0.0f, 0.0f, 2.0f),
                                side.soldier, 0, false);
    EXPECT_EQ(game.getRegistry().getBullets().size(), 2u);
    // Recording is on and the bullet was added, yet the stream of the block it started in holds
    // nothing.
    EXPECT_EQ(side.interaction.getBlockStream(game.getBlockGrid().getBlockIndexAt(REPLAY_SPOT)).str(), "");
    side.kit.setPlayer(nullptr);
    // The bullet kind is a local of this test, so the bullets made from it are removed before it
    // goes. Removing index 0 until the list is empty needs no count, as the list shrinks each
    // time.
    while (!game.getRegistry().getBullets().empty())
        game.getRegistry().removeBulletAt(game.getRegistry().getBullets()[0], 0);
    // The weapon kind outlives this test's body and must not keep a pointer to the local bullet
    // kind.
    side.weapon->bullet = nullptr;
}

}  // namespace
