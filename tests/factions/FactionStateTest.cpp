/*
 * Checks the block of bytes in which a faction's state travels from the server to a reader.
 * stateBlock builds such a block by hand, field by field, and stateOf takes one from a faction.
 * The tests give either to readState of the second faction and look at what it then holds or
 * writes. Covered are missing orders, switched-off comms, entries that must be dropped and blocks
 * that end too early.
 */
#include "factions/CallRequest.h"
#include "definitions/ContentTables.h"
#include "items/CallSpec.h"
#include "tests/factions/FactionStage.h"

#include <gtest/gtest.h>

#include <sstream>

using TestSupport::FactionStage;

namespace {

// 30 columns by 30 rows. With four bytes per block, the known soldier counts take 3600 bytes of
// the state.
const int32_t STATE_GRID_BLOCKS = 900;

// A faction stage whose game knows two calls.
struct StateStage : FactionStage {
    StateStage() {
        // Call requests travel with the index of their call, so 0 and 1 can be resolved here and
        // 99 can't.
        for (int32_t i = 0; i < 2; ++i) {
            CallSpec* call = new CallSpec();
            call->slot = i;
            call->rounds.push_back(CallRound());
            GameTestAccess::callSpecs(game).push_back(call);
        }
    }
};

void writeCall(std::ostream& out, uint32_t callIndex, float elapsed) {
    writeVector3(out, Ogre::Vector3(1.0f, 2.0f, 3.0f));
    // Unsigned, so that a test can also send an index with the top bit set.
    writeUInt32(out, callIndex);
    writeInt32(out, -1);
    writeFloat(out, elapsed);
}

void writeSighting(std::ostream& out, int32_t vehicleId, int32_t specIndex, float x) {
    writeVector3(out, Ogre::Vector3(x, 0.0f, 1.0f));
    writeInt32(out, vehicleId);
    writeIndexByte(out, specIndex);
}

// A block as a server writes it, with the contact pairs and the friendly
// sightings given.
std::string stateBlock(const std::vector<std::pair<int32_t, int32_t>>& contacts,
                       const std::vector<int32_t>& friendlyIds, const std::vector<uint32_t>& calls) {
    // The order of the fields must match writeState exactly, since a test compares the two byte
    // for byte.
    std::ostringstream out;
    writeBool(out, false);
    writeBool(out, false);
    // The attack start at column 3, row 4, then the attack target at column 5, row 6.
    for (int32_t value : {3, 4, 5, 6})
        writeInt32(out, value);
    // Changing values from 0 to 6, so that a count read from the wrong place shows.
    for (int32_t i = 0; i < STATE_GRID_BLOCKS; ++i)
        writeInt32(out, i % 7);
    writeInt32(out, int32_t(contacts.size()));
    for (const auto& pair : contacts) {
        writeInt32(out, pair.first);
        writeInt32(out, pair.second);
    }
    writeInt32(out, int32_t(calls.size()));
    for (uint32_t call : calls)
        writeCall(out, call, 2.0f);
    writeFloat(out, 0.0f);
    // Four lists follow the idle time, each with its count in front. The first two have one entry
    // here: a flag with 7, then a flag with a position and 12. The friendly and the enemy
    // sightings come after them.
    writeInt32(out, 1);
    writeBool(out, true);
    writeInt32(out, 7);
    writeInt32(out, 1);
    writeBool(out, false);
    writeVector3(out, Ogre::Vector3(1.0f, 2.0f, 3.0f));
    writeInt32(out, 12);
    writeInt32(out, int32_t(friendlyIds.size()));
    for (size_t i = 0; i < friendlyIds.size(); ++i)
        writeSighting(out, friendlyIds[i], 2, float(i));
    writeInt32(out, 1);
    writeSighting(out, 4, -1, 9.0f);
    // Capacity on and not active, both the opposite of a fresh faction, so a reader that skips
    // them is caught.
    writeBool(out, true);
    writeBool(out, false);
    return out.str();
}

std::string stateOf(const Faction& faction) {
    std::ostringstream out;
    faction.writeState(out);
    return out.str();
}

}  // namespace

TEST(FactionState, OrdersOfNoneTravelAsMinusOnes) {
    StateStage stage;
    const std::string bytes = stateOf(*stage.factions[0]);
    // The orders follow two flag bytes and are four int32 values. Each is -1, so all 16 bytes are
    // FF.
    EXPECT_EQ(bytes.substr(2, 16), std::string(16, '\xFF'));
    // Fields after the counts: no contacts, no calls, idle 0, empty lists,
    // capacity off, active.
    EXPECT_EQ(bytes.size(), size_t(2 + 16 + 4 * STATE_GRID_BLOCKS + 4 + 4 + 4 + 4 * 4 + 2));

    Faction& reader = *stage.factions[1];
    // Orders set beforehand, so that the read has to clear them and not just leave them empty.
    reader.setAttackStart(stage.block(1, 1));
    reader.setAttackTarget(stage.block(2, 2));
    std::istringstream in(bytes);
    ASSERT_TRUE(reader.readState(in));
    EXPECT_EQ(reader.getAttackStartBlock(), nullptr);
    EXPECT_EQ(reader.getAttackTargetBlock(), nullptr);
}

TEST(FactionState, CommsOffSendsNoKnowledgeButTheCalls) {
    StateStage stage;
    Faction& faction = *stage.factions[0];
    stage.addSoldiers(0, stage.block(3, 3)->getCenter(), 2);
    faction.updateKnowledge();
    // Proves that there was knowledge to hide, otherwise the zeros below would mean nothing.
    ASSERT_GT(faction.getKnownSoldierCount(stage.game.getBlockGrid().getBlockIndexOf(3, 3)), 0);
    auto request = std::make_unique<CallRequest>();
    // Call 1 and not 0, so that a lost index, read as 0, would not pass.
    request->start(&stage.game, &faction, Ogre::Vector3::ZERO, stage.game.getContent().getCallSpec(1), nullptr);
    faction.addCallRequest(std::move(request));
    faction.updateComms(false, false);
    faction.updateKnowledge();

    const std::string bytes = stateOf(faction);
    // The counts start at byte 18, after 2 bytes of flags and 16 of orders.
    EXPECT_EQ(bytes.substr(18, 4 * STATE_GRID_BLOCKS), std::string(4 * STATE_GRID_BLOCKS, '\0'));
    std::istringstream in(bytes);
    Faction& reader = *stage.factions[1];
    ASSERT_TRUE(reader.readState(in));
    EXPECT_FALSE(reader.isCommsEnabled());
    ASSERT_EQ(reader.getCallRequests().size(), 1u);
    EXPECT_EQ(reader.getCallRequests()[0]->getCallSpec(), stage.game.getContent().getCallSpec(1));
    EXPECT_TRUE(reader.getUsableSpawnPoints().empty());
    EXPECT_TRUE(reader.getFriendlyVehicles().empty());
    EXPECT_TRUE(reader.getSpottedEnemyVehicles().empty());
}

TEST(FactionState, ReaderMirrorsTheBlockAndKeepsTheRest) {
    StateStage stage;
    Faction& reader = *stage.factions[1];
    // The marker is not part of the block and must stay. The contact count of block 1 is, and
    // because the block lists only 10 and 20, it must fall back to 0.
    reader.setMarker(3, FactionControl::Marker());
    reader.setEnemyContactCount(1, 9);
    const std::string block = stateBlock({{10, 3}, {20, 4}}, {3, 8}, {0});
    std::istringstream in(block);
    ASSERT_TRUE(reader.readState(in));
    EXPECT_EQ(stateOf(reader), block);
    EXPECT_EQ(reader.getAttackStartBlock(), stage.block(3, 4));
    EXPECT_EQ(reader.getAttackTargetBlock(), stage.block(5, 6));
    EXPECT_EQ(reader.getEnemyContactCount(1), 0);
    EXPECT_EQ(reader.getCallRequests()[0]->getElapsed(), 2.0f);
    EXPECT_TRUE(reader.getCapacityFlag());
    EXPECT_FALSE(reader.isActive());
    EXPECT_EQ(reader.getMarkers().size(), 1u);
    EXPECT_EQ(reader.getName(), "Blue");

    // Contacts outside the grid, a repeated vehicle and a call no one knows
    // are dropped; the later sighting of an id stays.
    std::istringstream odd(stateBlock({{-1, 2}, {900, 5}, {899, 6}}, {3, 3}, {1, 99, 0x80000000u}));
    // Valid block indexes end at 899, so -1 and 900 lie just outside on either side. Call
    // 0x80000000 would turn negative as an int32.
    ASSERT_TRUE(reader.readState(odd));
    EXPECT_EQ(reader.getEnemyContactCount(899), 6);
    EXPECT_EQ(reader.getEnemyContactCount(900), 0);
    EXPECT_EQ(reader.getEnemyContactCount(-1), 0);
    ASSERT_EQ(reader.getFriendlyVehicles().size(), 1u);
    // The two sightings of vehicle 3 have x 0 and 1, so 1 is the later one.
    EXPECT_EQ(reader.getFriendlyVehicles().at(3).position.x, 1.0f);
    EXPECT_EQ(reader.getCallRequests().size(), 1u);
    EXPECT_EQ(reader.getSpottedEnemyVehicles().at(4).specIndex, -1);
}

TEST(FactionState, ShortBlocksEndTheRead) {
    StateStage stage;
    Faction& reader = *stage.factions[1];
    const std::string block = stateBlock({{10, 3}}, {3}, {0});
    // The cuts fall before the first byte, one byte short of the end of the orders, among the
    // soldier counts, and twice near the end, where the last cut lacks a single byte. One reader
    // takes them all in turn.
    for (size_t cut : {size_t(0), size_t(17), size_t(100), block.size() - 60, block.size() - 1}) {
        std::istringstream in(block.substr(0, cut));
        EXPECT_FALSE(reader.readState(in)) << cut;
    }
    // A count of 0x7FFFFFFF with a few bytes left makes nothing.
    std::string huge = block.substr(0, 18 + 4 * STATE_GRID_BLOCKS);
    // The count is written low byte first. The six bytes after it are fewer than the eight of one
    // contact pair.
    huge += std::string("\xFF\xFF\xFF\x7F", 4) + "abcdef";
    std::istringstream in(huge);
    EXPECT_FALSE(reader.readState(in));
    // The blocks cut near the end carried 3 contacts for block 10, and none may be left after this
    // read.
    EXPECT_EQ(reader.getEnemyContactCount(10), 0);
}
