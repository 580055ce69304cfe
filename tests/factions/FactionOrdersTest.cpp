/*
 * Tests how orders reach a faction and how they travel as bytes. An order given to a
 * FactionController is applied to its faction, recorded in its stream, or both, depending on two
 * switches. Replay reads such a stream and applies it to the controller's own faction, which is
 * how the orders of one faction reach another here. A record is a 32 bit order id, 0 for target, 1
 * for start, 2 for setting and 3 for removing a marker, followed by its data. Several tests
 * compare raw bytes, so a change to ids, field order or sizes shows up here.
 */
#include "factions/FactionController.h"
#include "tests/factions/FactionStage.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sstream>

using TestSupport::FactionStage;
using TestSupport::hexWords;

namespace {

// The XML replaces the game's texts for the direction words; without it the test could not tell
// the looked-up word from its key.
void translate(Game& game, const char* xml) {
    TiXmlDocument document;
    document.Parse(xml);
    game.readTranslation(document.RootElement());
}

}  // namespace

TEST(FactionOrders, AttackTargetIsAnnouncedToTheOwnFactionAndToldTheMetagame) {
    FactionStage stage;
    stage.addText("new attack orders", "take %base_name from the %direction");
    translate(stage.game, "<translation><text key=\"north\" text=\"N\"/><text key=\"south\" text=\"S\"/></translation>");
    stage.addBase(5, 5, 1, "Hill");
    stage.addBase(5, 8, 0, "Farm");
    Faction& own = *stage.factions[0];

    // The start comes first because the announcement names the direction from the target to the
    // start. From row 5 to row 8 is north here. Setting the start sends no event itself.
    own.setAttackStart(stage.block(5, 8));
    own.setAttackTarget(stage.block(5, 5));
    ASSERT_EQ(stage.hud.messages.size(), 1u);
    EXPECT_EQ(stage.hud.messages[0], "take Hill from the N | 7.000000");
    // The base in the target block is reported by its id; Hill was added first and has id 0.
    EXPECT_EQ(stage.takeSent(), std::vector<std::string>{"<attack_change_event faction_id=\"0\" base_id=\"0\" />"});

    // The same target again: announced, not told.
    own.setAttackTarget(stage.block(5, 5));
    EXPECT_EQ(stage.hud.messages.size(), 2u);
    EXPECT_TRUE(stage.takeSent().empty());

    // On a flipped map the direction turns round.
    stage.game.setMapFlipped(true);
    // Clearing the target tells the metagame with base_id -1 but shows no message, which is why
    // the count below is 3 and not 4.
    own.setAttackTarget(nullptr);
    EXPECT_EQ(stage.takeSent(), std::vector<std::string>{"<attack_change_event faction_id=\"0\" base_id=\"-1\" />"});
    own.setAttackTarget(stage.block(5, 5));
    EXPECT_EQ(stage.hud.messages.back(), "take Hill from the S | 7.000000");
    EXPECT_EQ(stage.hud.messages.size(), 3u);

    // Without a start, or for another faction than the player's: silent.
    Faction& other = *stage.factions[1];
    other.setAttackStart(stage.block(5, 5));
    other.setAttackTarget(stage.block(5, 8));
    // Taking away the start leaves no direction to name, so the next target is set without a
    // message.
    own.setAttackStart(nullptr);
    own.setAttackTarget(stage.block(5, 8));
    EXPECT_EQ(stage.hud.messages.size(), 3u);
    EXPECT_EQ(own.getAttackTargetBlock(), stage.block(5, 8));
    // Three events have gathered since the last takeSent: Hill set again, the other faction's
    // target and Farm. Being silent on the HUD does not hold back the event.
    EXPECT_EQ(stage.takeSent().size(), 3u);
}

TEST(FactionOrders, ControllerRecordsAndForwardsByItsSwitches) {
    FactionStage stage;
    Faction& faction = *stage.factions[0];
    FactionController& controller = *faction.getController();
    EXPECT_EQ(controller.getFaction(), &faction);
    EXPECT_TRUE(controller.isApplying());
    EXPECT_FALSE(controller.isRecording());

    // With applying off and recording on, the order goes into the stream and the faction stays as
    // it was.
    controller.setApplying(false);
    controller.setRecording(true);
    controller.setAttackTarget(stage.block(4, 5));
    // The words are little-endian: order id 0, then column 4 and row 5.
    EXPECT_EQ(hexWords(controller.getStream().str()), "00000000 04000000 05000000");
    EXPECT_EQ(faction.getAttackTargetBlock(), nullptr);
    controller.clearStream();
    controller.setAttackStart(nullptr);
    // No block is written as -1 for both column and row, so the record keeps its length of three
    // words.
    EXPECT_EQ(hexWords(controller.getStream().str()), "01000000 FFFFFFFF FFFFFFFF");

    // Markers: the id, then the marker's own bytes.
    controller.setApplying(true);
    controller.clearStream();
    FactionControl::Marker marker;
    marker.setText("here");
    controller.setMarker(7, marker);
    std::ostringstream markerBytes;
    marker.write(markerBytes);
    // The length 8 has to be given, as a string built from the literal alone would end at its
    // first zero byte.
    EXPECT_EQ(controller.getStream().str().substr(0, 8), std::string("\x02\0\0\0\x07\0\0\0", 8));
    EXPECT_EQ(controller.getStream().str().substr(8), markerBytes.str());
    ASSERT_EQ(faction.getMarkers().size(), 1u);
    EXPECT_EQ(faction.getMarkers().at(7).getText(), "here");
    controller.clearStream();
    controller.removeMarker(7);
    // There is no marker 8, yet the removal is recorded. The controller does not check an order
    // against its own faction before writing it.
    controller.removeMarker(8);
    EXPECT_EQ(hexWords(controller.getStream().str()), "03000000 07000000 03000000 08000000");
    EXPECT_TRUE(faction.getMarkers().empty());
}

TEST(FactionOrders, MarkerOrdersReplayIntoTheFaction) {
    FactionStage stage;
    Faction& server = *stage.factions[0];
    Faction& client = *stage.factions[1];
    FactionController& recorder = *server.getController();
    // With applying off the recorder's faction keeps no markers, so all that the client ends up
    // with comes through the stream.
    recorder.setApplying(false);
    recorder.setRecording(true);
    FactionControl::Marker first;
    first.setText("first");
    FactionControl::Marker second;
    second.setText("second");
    second.setShownIn(FactionControl::Marker::MAP_VIEW, true);
    recorder.setMarker(5, first);
    // A second order for the same id replaces the first marker as a whole when it is replayed.
    recorder.setMarker(5, second);
    recorder.setMarker(6, first);
    recorder.removeMarker(6);
    // Removing an unknown marker must be harmless in the replay too, as such records do get
    // written.
    recorder.removeMarker(9);
    EXPECT_TRUE(server.getMarkers().empty());

    // This marker is set past the stream and must survive: replay adds to the markers and does not
    // start from an empty set.
    client.setMarker(1, first);
    std::istringstream in(recorder.getStream().str());
    client.getController()->replay(in);
    ASSERT_EQ(client.getMarkers().size(), 2u);
    EXPECT_EQ(client.getMarkers().at(1).getText(), "first");
    EXPECT_EQ(client.getMarkers().at(5).getText(), "second");
    EXPECT_FALSE(client.getMarkers().at(5).isShownIn(FactionControl::Marker::GAME_VIEW));
    EXPECT_TRUE(client.getController()->getStream().str().empty());

    // A marker cut short ends the replay without setting it.
    const std::string bytes = recorder.getStream().str();
    client.clearMarkers();
    // The first 8 bytes are the order id and the marker id, and 30 more end inside the marker,
    // which is 64 bytes long with its text of five letters.
    std::istringstream cut(bytes.substr(0, 8 + 30));
    client.getController()->replay(cut);
    EXPECT_TRUE(client.getMarkers().empty());
}

TEST(FactionOrders, MarkerBinaryForm) {
    FactionControl::Marker marker;
    std::ostringstream out;
    marker.write(out);
    // The words are position, four colour values, atlas index and text length, range, size, the
    // number of views, then the type key with its length in front. The default marker takes 59
    // bytes and writes no views at all.
    EXPECT_EQ(hexWords(out.str()),
              "00000000 00000000 00000000 0000803F 0000803F 0000803F 0000803F 00000000 00000000 0000803F "
              "0000803F 00000000 07000000 64656661 756C74");

    marker.setShownIn(FactionControl::Marker::SCREEN_EDGE, true);
    marker.setShownIn(FactionControl::Marker::GAME_VIEW, true);
    marker.setText("A");
    marker.setTypeKey("x");
    marker.setPosition(Ogre::Vector3(1.0f, 2.0f, 3.0f));
    marker.setColour(Ogre::ColourValue(0.5f, 0.25f, 0.0f, 1.0f));
    marker.setAtlasIndex(4);
    marker.setRange(9.0f);
    marker.setSize(2.0f);
    std::ostringstream views;
    marker.write(views);
    // From the default 59 bytes, one letter of text adds 1, the shorter type key saves 6 and two
    // views add 8: 62.
    EXPECT_EQ(views.str().size(), 62u);
    // The views start at byte 45: 44 bytes of fixed fields and lengths, plus the letter. The count
    // 2 is followed by views 0 and 2 in rising order, although 2 was set first.
    EXPECT_EQ(hexWords(views.str().substr(45, 12)), "02000000 00000000 02000000");

    // Reading replaces every field and the whole views set.
    FactionControl::Marker onMap;
    onMap.setShownIn(FactionControl::Marker::MAP_VIEW, true);
    std::ostringstream mapBytes;
    onMap.write(mapBytes);
    std::istringstream in(mapBytes.str());
    ASSERT_TRUE(marker.read(in));
    // The views 0 and 2 set before are gone; reading does not merge the sets.
    EXPECT_EQ(marker.getViews(), std::set<int32_t>{1});
    EXPECT_EQ(marker.getText(), "");
    EXPECT_EQ(marker.getTypeKey(), "default");
    EXPECT_EQ(marker.getPosition(), Ogre::Vector3::ZERO);
    EXPECT_EQ(marker.getAtlasIndex(), 0);
    EXPECT_EQ(marker.getRange(), 1.0f);

    // A count the bytes cannot hold reads nothing more.
    std::string huge = mapBytes.str().substr(0, 44);
    huge += std::string("\xFF\xFF\xFF\x7F", 4) + "abc";
    std::istringstream hugeIn(huge);
    EXPECT_FALSE(marker.read(hugeIn));
}

TEST(FactionOrders, ReplayAppliesAsLiveWithoutRecording) {
    FactionStage stage;
    stage.addText("new attack orders", "go");
    stage.addBase(4, 5, 1);
    Faction& faction = *stage.factions[0];
    // This start is set so that the replay can be seen to remove it.
    faction.setAttackStart(stage.block(9, 9));
    FactionController& controller = *faction.getController();
    controller.setApplying(false);
    controller.setRecording(true);

    std::ostringstream bytes;
    // The start order names row -7, which is outside the grid and gives no start. The target order
    // that follows sets column 4, row 5.
    for (int32_t value : {1, 3, -7, 0, 4, 5})
        writeInt32(bytes, value);
    std::istringstream in(bytes.str());
    controller.replay(in);
    EXPECT_EQ(faction.getAttackTargetBlock(), stage.block(4, 5));
    EXPECT_EQ(faction.getAttackStartBlock(), nullptr);
    // The start was none when the target came: no announcement, but the
    // event as live.
    EXPECT_TRUE(stage.hud.messages.empty());
    EXPECT_EQ(stage.takeSent().size(), 1u);
    EXPECT_TRUE(controller.getStream().str().empty());
    // Replay applied the orders although applying was off and recorded none although recording was
    // on. Both switches are back as the caller set them.
    EXPECT_FALSE(controller.isApplying());
    EXPECT_TRUE(controller.isRecording());

    // An order with the start set is announced like a live one.
    std::ostringstream again;
    // Start 9, 9 comes before target 4, 4; in the other order the target would find no start and
    // stay silent.
    for (int32_t value : {1, 9, 9, 0, 4, 4})
        writeInt32(again, value);
    std::istringstream in2(again.str());
    controller.replay(in2);
    EXPECT_EQ(stage.hud.messages.size(), 1u);
}

TEST(FactionOrders, ReplayStopsAtAnUnknownOrder) {
    FactionStage stage;
    Faction& faction = *stage.factions[0];
    FactionController& controller = *faction.getController();
    // The -1 is passed over without ending the replay. The 7 is unknown and so is the length of
    // its data, so nothing after it can be read, not even the valid target order.
    std::ostringstream bytes;
    for (int32_t value : {-1, 7, 0, 4, 5})
        writeInt32(bytes, value);
    bytes << "xy";
    std::istringstream in(bytes.str());
    controller.replay(in);
    EXPECT_TRUE(stage.capture.contains("faction control unknown input request id, 7"));
    EXPECT_EQ(faction.getAttackTargetBlock(), nullptr);
    EXPECT_TRUE(controller.isApplying());
    EXPECT_FALSE(controller.isRecording());

    // A record cut short is dropped.
    std::ostringstream shortRecord;
    // Order id and column are there but the row is missing, so no half-read target may be set.
    writeInt32(shortRecord, 0);
    writeInt32(shortRecord, 4);
    std::istringstream in2(shortRecord.str());
    controller.replay(in2);
    EXPECT_EQ(faction.getAttackTargetBlock(), nullptr);
}

TEST(FactionOrders, MarkerDefaultsAndViews) {
    FactionControl::Marker marker;
    EXPECT_EQ(marker.getPosition(), Ogre::Vector3::ZERO);
    EXPECT_EQ(marker.getColour(), Ogre::ColourValue::White);
    EXPECT_EQ(marker.getAtlasIndex(), 0);
    EXPECT_EQ(marker.getRange(), 1.0f);
    EXPECT_EQ(marker.getSize(), 1.0f);
    EXPECT_EQ(marker.getTypeKey(), "default");
    // A new marker has an empty set of views, and that counts as the game view. Naming any view
    // ends this default, as the checks below show for the map view.
    EXPECT_TRUE(marker.isShownIn(FactionControl::Marker::GAME_VIEW));
    marker.setShownIn(FactionControl::Marker::MAP_VIEW, true);
    // The plain numbers are the ones written to the stream: 0 for the game view, 1 for the map and
    // 2 for the screen edge.
    EXPECT_TRUE(marker.isShownIn(1));
    EXPECT_FALSE(marker.isShownIn(0));
    EXPECT_FALSE(marker.isShownIn(2));
}

TEST(FactionOrders, ResetClearsTheMatchStateOnly) {
    FactionStage stage;
    Faction& faction = *stage.factions[0];
    // Every value is moved away from its default first, so that each check after the reset can
    // tell cleared from kept.
    faction.setAttackStart(stage.block(1, 1));
    faction.setAttackTarget(stage.block(2, 2));
    faction.setSoldierSpawnability(false);
    faction.setActive(false);
    faction.updateComms(false, false);
    faction.setKnownSoldierCount(3, 4);
    faction.setEnemyContactCount(3, 2);
    faction.setMarker(1, FactionControl::Marker());
    faction.getCommanderSettings().base_defense = 0.5f;
    faction.reset();
    EXPECT_EQ(faction.getAttackStartBlock(), nullptr);
    EXPECT_EQ(faction.getAttackTargetBlock(), nullptr);
    EXPECT_TRUE(faction.getSoldierSpawnability());
    EXPECT_TRUE(faction.isActive());
    EXPECT_TRUE(faction.isCommsEnabled());
    EXPECT_EQ(faction.getKnownSoldierCount(3), 0);
    // The enemy contacts survive the reset, unlike the known soldier counts; updateKnowledge is
    // what clears them.
    EXPECT_EQ(faction.getEnemyContactCount(3), 2);
    EXPECT_TRUE(faction.getMarkers().empty());
    // Settings and name belong to the faction rather than to the match and stay.
    EXPECT_EQ(faction.getCommanderSettings().base_defense, 0.5f);
    EXPECT_EQ(faction.getName(), "Red");
}
