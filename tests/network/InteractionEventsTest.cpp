/*
 * Checks that interaction events come through being written and read back unchanged, and that each
 * event code is accounted for. SampleFiller walks an event's field list and gives the fields
 * values; the fixture writes the result, reads it back against the same game and compares the two
 * as bytes. The game must hold the soldier, vehicle and base before the reading, since events
 * refer to them. The codes met on the way are collected in a set, which the main test compares
 * with the full range at the end.
 */
#include "network/InteractionEvents.h"

#include "core/BinaryStream.h"
#include "factions/GovernArea.h"
#include "game/Game.h"
#include "items/PickupId.h"
#include "items/Vehicle.h"
#include "network/EventReader.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VehicleKit.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace {

// Gives every field of an event its own sample value: numbers from a
// counter (small enough for the one-byte forms), the fixture's objects for
// the references, pairs out of key order.
struct SampleFiller {
    Character* sampleSoldier = nullptr;
    Vehicle* sampleVehicle = nullptr;
    GovernArea* sampleBase = nullptr;
    // Shared by the number, flag and text fields, so fields of one type in the same event get
    // different values and a swap of two of them is noticed.
    int32_t next = 1;
    Interaction::Replacements samplePairs{{"%b", "second"}, {"%a", "first"}};
    PickupId samplePickup;

    // Starts above 1000, beyond what one byte can hold, so a full integer sent in a one-byte form
    // would not come back.
    void i32(int32_t& value) { value = 1000 + next++; }
    void byte(int32_t& value) { value = next++; }
    void indexByte(int32_t& value) { value = next++; }
    void f32(float& value) { value = 0.5f * float(next++); }
    // True when the counter is even: a flag that is the first counted field gets 1 and is false,
    // one that is the second gets 2 and is true.
    void flag(bool& value) { value = next++ % 2 == 0; }
    void vec3(Ogre::Vector3& value) { value = Ogre::Vector3(float(next++), 2.0f, 3.0f); }
    // Deliberately not of unit length, so a reader or writer that normalised rotations would
    // change the bytes.
    void quat(Ogre::Quaternion& value) { value = Ogre::Quaternion(0.5f, 0.5f, 0.5f, float(next++)); }
    void colour(Ogre::ColourValue& value) { value = Ogre::ColourValue(0.25f, 0.5f, 0.75f, float(next++)); }
    void text(TextField& value) { value.own() = "text " + std::to_string(next++); }
    void character(Character*& value) { value = sampleSoldier; }
    void person(Person*& value) { value = sampleSoldier->getPerson(); }
    void vehicle(Vehicle*& value) { value = sampleVehicle; }
    // No grenade lives in the fixture: the reference to none travels.
    void grenade(Grenade*& value) { value = nullptr; }
    void base(GovernArea*& value) { value = sampleBase; }
    void pairs(PairsField& value) { value = PairsField(samplePairs); }
    void texts(TextsField& values) { values.own() = {"a/b", std::to_string(next++)}; }
    // The second id has all 64 bits set, which shows up any narrowing or sign trouble on the way.
    void ids(IdsField& values) { values.own() = {uint64_t(next++), 0xFFFFFFFFFFFFFFFFull}; }
    void pickup(LentField<PickupId>& value) { value = LentField<PickupId>(samplePickup); }
    void priority(float& value) { f32(value); }
};

// A soldier in block (5, 5), a vehicle and a base for the references.
struct EventFieldsTest : ::testing::Test {
    // Both the car and the soldier are put in the game's own lists, because the reader gets
    // nothing but the stream and the game to find them by.
    EventFieldsTest() {
        Game& game = kit.game;
        kit.addFaction(1);
        base = game.createBase(Ogre::Vector3(185.0f, 0.0f, 185.0f), Ogre::Vector3(20.0f, 0.0f, 20.0f), "Hill",
                               "hill", 0, true);
        Vehicle& car = vehicles.spawn(&game, vehicles.define(), Ogre::Vector3(195.0f, 0.0f, 195.0f));
        // Differs from the car's place in the list, which is 0, so an id can't pass for an index.
        car.setId(7);
        GameTestAccess::vehicles(game).push_back(&car);
        soldier = kit.makeSoldier(kit.makePerson(5, 5));
        GameTestAccess::characters(game).push_back(soldier);
    }
    // The vehicle kit is declared after the soldier kit and is destroyed before it. Emptying the
    // lists first keeps the game from holding entries that are already gone.
    ~EventFieldsTest() override {
        GameTestAccess::characters(kit.game).clear();
        GameTestAccess::vehicles(kit.game).clear();
        GameTestAccess::vehicleSpecs(kit.game).clear();
    }

    template <typename Event>
    static std::string bytesOf(const Event& event) {
        // Events are compared through their written form, which needs no equality operator. A
        // member that is left out of the field list is not compared at all.
        std::ostringstream out;
        writeEvent(out, event);
        return out.str();
    }

    // Writes the event with samples, reads it back as the replay does and
    // writes what was read: every field must come back, and the reader must
    // stop at the event's last byte.
    template <typename Event>
    void roundTrip() {
        SCOPED_TRACE("code " + std::to_string(int(Event::CODE)));
        // Also records the code for the check of the full range at the end of the main test.
        EXPECT_TRUE(codes.insert(Event::CODE).second) << "listed twice";
        SampleFiller fill;
        fill.sampleSoldier = soldier;
        fill.sampleVehicle = vehicle();
        fill.sampleBase = base;
        Event sample;
        Event::fields(sample, fill);
        const std::string written = bytesOf(sample);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(uint8_t(written[0]), uint8_t(Event::CODE));

        // The first byte, the code, is dropped because readEvent starts after it. The byte put at
        // the end is a marker: reading too little leaves an event byte in front of it, reading too
        // much swallows it.
        std::istringstream in(written.substr(1) + '\x7E');
        EventReader read(in, kit.game);
        Event back;
        readEvent(read, back);
        ASSERT_TRUE(bool(in));
        EXPECT_EQ(in.get(), 0x7E);
        EXPECT_EQ(bytesOf(back), written);

        // An event cut off after its code keeps every preset.
        std::istringstream empty("");
        EventReader readNothing(empty, kit.game);
        Event cut;
        // Each read fails on the empty stream, so the result must equal an event that was just
        // constructed.
        readEvent(readNothing, cut);
        EXPECT_EQ(bytesOf(cut), bytesOf(Event()));
    }

    // The comma fold runs the events in the order listed. A failed ASSERT leaves only the
    // roundTrip call it is in, so the events after it are still checked.
    template <typename... Events>
    void roundTripAll() {
        (roundTrip<Events>(), ...);
    }

    Vehicle* vehicle() { return GameTestAccess::vehicles(kit.game).front(); }

    TestSupport::SoldierKit kit{1024.0f};
    TestSupport::VehicleKit vehicles;
    GovernArea* base = nullptr;
    Fighter* soldier = nullptr;
    std::set<int32_t> codes;
};

// The list of types has to be extended by hand for a new event; the loop over the codes below
// fails until that is done.
TEST_F(EventFieldsTest, EveryListedEventComesBackFieldForField) {
    roundTripAll<FireBulletEvent, LaunchProjectileEvent, ThrowGrenadeEvent, RequestCallEvent, StabCharacterEvent,
                 ShootCharacterEvent, BlastCharacterEvent, RunOverCharacterEvent, DestroyStaticObjectEvent,
                 VehicleImpactEvent, RefillGrenadesEvent, RemoveCharacterEvent, PlaceCharacterEvent, SpawnWeaponEvent,
                 SpawnVehicleEvent, SpawnGrenadeEvent, SetBaseOwnerEvent, NotifyBaseCombatEvent, AnnounceEvent,
                 SetUserCharacterEvent, ChatEvent, SetBaseCountdownEvent, ChangeMapEvent, ShowMessageEvent, NotifyEvent,
                 SetCommsEvent, ReplacePrimaryWeaponEvent, AwardXpEvent, StunCharacterEvent, SpendWeaponShieldEvent,
                 PickUpToBackpackEvent, TransferItemsEvent, EquipItemEvent, AwardRpEvent, SpawnCarryItemEvent,
                 UpdatePlayerDataEvent, WoundCharacterEvent, UnwoundCharacterEvent, ConsumeItemsEvent,
                 RemoveVehicleEvent, SetVehicleLockedEvent, SpotVehicleEvent, FactionLostEvent, FactionWonEvent,
                 CreateVehicleEvent, SpawnProjectileEvent, DetonateGrenadeEvent, DefuseGrenadeEvent,
                 TakeOverVehicleEvent, KillCharacterEvent, AddCustomStatEvent, SetVehicleHealthEvent,
                 SetMapViewOverlayEvent, SetScoreEntryEvent, SetScoreMaxTextEvent, SetGameTimerEvent, CreateCallEvent,
                 CharacterSayPlainEvent, SetCampaignStatusEvent, SetSoundtrackEvent, PlaySoundEvent,
                 CharacterSayEvent>();

    // Every code but the filler and the events that carry another record's
    // own serialisation has its list.
    const std::set<int32_t> ownForms = {Interaction::UNUSED_4,        Interaction::CREATE_PERSON,
                                        Interaction::SEND_SERVER_SETTINGS, Interaction::SEND_USER_STATS,
                                        Interaction::SEND_FACTION_RESOURCES, Interaction::SEND_MAP_MARKERS,
                                        Interaction::SEND_WORLD_SITUATION, Interaction::SEND_USERS};
    // A code passes when it was round-tripped or is named among the own forms. One found in
    // neither gives a sum of 0 and fails.
    for (int32_t code = 0; code < Interaction::CODE_COUNT; ++code)
        EXPECT_NE(codes.count(code) + ownForms.count(code), 0u) << "code " << code << " has no field list";
}

TEST_F(EventFieldsTest, APlacelessMessageSendsNoPositionAndPairsGoInKeyOrder) {
    const Interaction::Replacements pairs{{"%b", "2"}, {"%a", "1"}};
    const std::string key = "k";
    // The fourth value is the flag for a position. With it false, the vector after it is not
    // written: the expected bytes go straight from the flag to 1.0.
    ShowMessageEvent message{true, key, -1, false, Ogre::Vector3(-1.0f, 0.0f, 0.0f), 1.0f, pairs, nullptr};
    std::ostringstream expected;
    writeUInt8(expected, Interaction::SHOW_MESSAGE);
    writeBool(expected, true);
    writeString(expected, "k", true);
    writeInt32(expected, -1);
    writeBool(expected, false);
    writeFloat(expected, 1.0f);
    // The number of pairs comes first, then key and text in turn, with %a before %b although they
    // were given the other way round.
    writeInt32(expected, 2);
    for (const char* text : {"%a", "1", "%b", "2"})
        writeString(expected, text, true);
    // The null character at the end is written as -1.
    writeInt32(expected, -1);
    EXPECT_EQ(bytesOf(message), expected.str());
}

}  // namespace
