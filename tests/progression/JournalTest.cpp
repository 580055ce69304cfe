/*
 * Checks how journal keys move from pending to completed and which entries the display is told
 * about. Entries are added under keys first; game events such as a spawned vehicle, gained
 * experience or the end of a match then build a key and complete it if it is pending. Completed
 * keys keep their order, can be written to XML and can be read back. The fixture's journal works
 * on the kit's game, whose display records the index of each entry shown.
 */
#include "progression/Journal.h"

#include "app/Application.h"
#include "definitions/VehicleSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "game/Game.h"
#include "items/Vehicle.h"
#include "soldiers/Fighter.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VehicleKit.h"
#include "world/ObjectRegistry.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using TestSupport::SoldierKit;

namespace {

using Keys = std::vector<std::string>;

// A journal of the kit's game with one entry under each key (two under
// "double").
class JournalTest : public ::testing::Test {
protected:
    // The indices follow the order of adding: "start" is 0, the two entries of "double" are 1 and
    // 2, and "single" is 3. The tests compare the display's list with these numbers.
    JournalTest() {
        journal.setGame(&kit.game);
        for (const char* key : {"start", "double", "double", "single"})
            journal.addEntry(key, JournalEntry("image.png", std::string("text of ") + key, key));
    }
    void addEntries(const Keys& keys) {
        for (const std::string& key : keys)
            journal.addEntry(key, JournalEntry("", key, key));
    }
    std::vector<int>& shown() { return kit.hud.journalEntries; }

    SoldierKit kit;
    Journal journal;
};

TEST_F(JournalTest, CompletesPendingKeysOnlyAndTellsTheDisplayOfEachEntry) {
    // Starting completes the key "start" without telling the display.
    journal.start();
    EXPECT_TRUE(shown().empty());
    journal.complete("double");
    EXPECT_EQ(shown(), (std::vector<int>{1, 2}));
    // A key that is no longer pending and a key without entries are both ignored, so the display
    // hears of nothing twice.
    journal.complete("double");
    journal.complete("unknown");
    EXPECT_EQ(shown(), (std::vector<int>{1, 2}));
    EXPECT_EQ(journal.getCompletedKeys(), (Keys{"start", "double"}));
    EXPECT_EQ(journal.getCompletedEntryCount(), 3);
    // Completed entries are listed with the latest key first, so the two of "double" come before
    // "start". An index past the end, like the -1 below, gives an empty entry.
    EXPECT_EQ(journal.getCompletedEntry(0).text, "text of double");
    EXPECT_EQ(journal.getCompletedEntry(2).title, "start");
    EXPECT_EQ(journal.getCompletedEntry(3).title, "");
    EXPECT_EQ(journal.getEntry(-1).title, "");

    // Recorded without entries and written back.
    journal.completeKey("no_entries");
    journal.completeKey("no_entries");
    TiXmlElement element("journal");
    journal.writeCompleted(&element);
    Keys written;
    for (const TiXmlElement* entry = element.FirstChildElement("completed_entry"); entry;
         entry = entry->NextSiblingElement("completed_entry"))
        written.push_back(entry->Attribute("key"));
    EXPECT_EQ(written, (Keys{"start", "double", "no_entries"}));
}

TEST_F(JournalTest, ReadingCompletedKeysMakesTheirEntriesPendingFirst) {
    journal.start();
    TiXmlDocument document;
    document.Parse("<journal><completed_entry key='single'/><completed_entry key='kept'/>"
                   "<completed_entry/></journal>");
    journal.readCompleted(document.RootElement());
    // Keys completed before the read stay in front, and an element without a key attribute is
    // recorded as an empty key.
    EXPECT_EQ(journal.getCompletedKeys(), (Keys{"start", "single", "kept", ""}));
    EXPECT_FALSE(journal.isPending("single"));
    // "start" was not listed: completed and pending again.
    EXPECT_TRUE(journal.isPending("start"));
    journal.complete("start");
    // Completing "start" again shows its entry but does not list the key a second time. The keys
    // that were read in did not reach the display.
    EXPECT_EQ(shown(), std::vector<int>{0});
    EXPECT_EQ(journal.getCompletedKeys().size(), 4u);
}

TEST(JournalStart, CompleteJournalCompletesEveryKeyInKeyOrderAfterStart) {
    Application application;
    application.arguments().push_back("complete_journal");
    Game game(&application);
    Journal journal;
    journal.setGame(&game);
    for (const char* key : {"zulu", "start", "alpha", "Bravo", "alpha"})
        journal.addEntry(key, JournalEntry());
    journal.start();
    // Uppercase letters sort before lowercase ones, which puts "Bravo" ahead of "alpha". There are
    // four keys but five entries, as "alpha" has two.
    EXPECT_EQ(journal.getCompletedKeys(), (Keys{"start", "Bravo", "alpha", "zulu"}));
    EXPECT_EQ(journal.getCompletedEntryCount(), 5);
}

TEST_F(JournalTest, XpKeysNeedALocalPlayersSoldier) {
    addEntries({"xp_achieved/0", "xp_achieved/100", "xp_achieved/200", "xp_achieved/250", "xp_achieved/300",
                "xp_achieved/500"});
    journal.onXpAchieved(0.01f, 0.03f, 0.01f);
    EXPECT_TRUE(journal.getCompletedKeys().empty());

    kit.setPlayer(kit.makeSoldier());
    journal.onXpAchieved(0.01f, 0.03f, 0.01f);
    // The arguments are a start, an end and a step, and a key carries the amount times 10000. From
    // 0.01 to 0.03 in steps of 0.01 gives 100, 200 and 300, both ends included; 250 is passed over
    // because no step lands on it.
    EXPECT_EQ(journal.getCompletedKeys(), (Keys{"xp_achieved/100", "xp_achieved/200", "xp_achieved/300"}));
    journal.onXpAchieved(0.0f, 0.05f, 0.025f);
    EXPECT_EQ(journal.getCompletedKeys(), (Keys{"xp_achieved/100", "xp_achieved/200", "xp_achieved/300",
                                                "xp_achieved/0", "xp_achieved/250", "xp_achieved/500"}));

    // Steps that would never end, or never start, complete nothing or stop.
    Journal fresh;
    // The player's soldier is still set, so the empty result below comes from the rejected ranges
    // and not from a missing soldier.
    fresh.setGame(&kit.game);
    fresh.addEntry("xp_achieved/0", JournalEntry());
    fresh.onXpAchieved(0.0f, 1.0f, 0.0f);
    fresh.onXpAchieved(0.0f, 1.0f, -0.5f);
    fresh.onXpAchieved(0.0f, std::numeric_limits<float>::infinity(), 1.0f);
    fresh.onXpAchieved(0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(fresh.getCompletedKeys().empty());
    // Reaching 1 in steps of 1e-12 would take about a trillion additions. The key for 0 is
    // completed at the first step, and the call must then give up early.
    fresh.onXpAchieved(0.0f, 1.0f, 1e-12f);
    EXPECT_EQ(fresh.getCompletedKeys(), Keys{"xp_achieved/0"});
    kit.setPlayer(nullptr);
}

TEST_F(JournalTest, RelationsFollowTheLocalPlayersFaction) {
    kit.addFaction(1);
    addEntries({"spawn/pickup/friendly", "spawn/pickup/enemy", "destroy/pickup/enemy", "base_capture/enemy",
                "base_capture/friendly", "comms_disable/enemy", "match_end/friendly"});
    VehicleSpec spec;
    spec.key = "pickup";
    TestSupport::VehicleKit::shape(spec);
    Vehicle ours;
    TestSupport::VehicleKit::build(ours, nullptr, spec, Ogre::Vector3::ZERO, 0);
    Vehicle theirs;
    TestSupport::VehicleKit::build(theirs, nullptr, spec, Ogre::Vector3::ZERO, 1);
    // The last argument of build() is the owning faction. Faction 0 counts as friendly and faction
    // 1 as enemy.
    journal.onVehicleSpawned(&ours);
    journal.onVehicleSpawned(&theirs);
    journal.onVehicleDestroyed(&theirs);
    // Comms still on: nothing.
    journal.onCommsDisabled(kit.game.getRegistry().getFaction(1));
    journal.onMatchEnd();
    // A faction index of -1 is also treated as friendly.
    EXPECT_EQ(journal.relationOf(-1), "friendly");
    EXPECT_EQ(journal.getCompletedKeys(),
              (Keys{"spawn/pickup/friendly", "spawn/pickup/enemy", "destroy/pickup/enemy", "match_end/friendly"}));
}

TEST_F(JournalTest, InspectingAVehicleCompletesItsKeyAndTagsWithRelationAndAny) {
    kit.addFaction(1);
    VehicleSpec spec;
    spec.key = "pickup";
    spec.tagNames = {"car", "light"};
    addEntries({"inspect/pickup/enemy", "inspect/pickup/any", "inspect/car/enemy", "inspect/car/any",
                "inspect/light/enemy", "inspect/light/any", "inspect/pickup/friendly"});
    TestSupport::VehicleKit::shape(spec);
    Vehicle vehicle;
    TestSupport::VehicleKit::build(vehicle, nullptr, spec, Ogre::Vector3::ZERO, 1);
    journal.onInspectVehicle(&vehicle);
    // The vehicle's own key comes first, then its tags in their listed order, and for each of them
    // the relation before "any". The friendly key stays pending because faction 1 owns the
    // vehicle.
    EXPECT_EQ(journal.getCompletedKeys(),
              (Keys{"inspect/pickup/enemy", "inspect/pickup/any", "inspect/car/enemy", "inspect/car/any",
                    "inspect/light/enemy", "inspect/light/any"}));
}

}  // namespace
