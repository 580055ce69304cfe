/*
 * Checks that a WorldSituation survives being written to bytes and read back, and that a stream
 * which cannot be read in full leaves the target as it was. The tests take their bytes from
 * bytesOf or build them by hand with the stream helpers, then pass them to readInto. Hand-built
 * records have to follow the stream's order: factions, regions, then layers, each list behind an
 * int32 count.
 */
#include "core/BinaryStream.h"
#include "factions/WorldSituation.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::string bytesOf(const WorldSituation& situation) {
    std::ostringstream out;
    situation.write(out);
    return out.str();
}

bool readInto(WorldSituation& situation, const std::string& bytes) {
    std::istringstream in(bytes);
    return situation.read(in);
}

}  // namespace

TEST(WorldSituation, EmptyWritesThreeZeroCounts) {
    WorldSituation empty;
    // Three int32 counts of four bytes each make the 12 zero bytes.
    EXPECT_EQ(bytesOf(empty), std::string(12, '\0'));
    WorldSituation read;
    // Filled beforehand, so the empty containers below can only come from the read clearing them.
    read.getFactions()[1];
    read.getRegions()[2];
    read.getLayers()[3][4];
    ASSERT_TRUE(readInto(read, bytesOf(empty)));
    EXPECT_TRUE(read.getFactions().empty());
    EXPECT_TRUE(read.getRegions().empty());
    EXPECT_TRUE(read.getLayers().empty());
}

TEST(WorldSituation, RoundTripResolvesFactionsById) {
    WorldSituation source;
    WorldSituationFaction& north = source.getFactions()[4];
    north.name = "North";
    north.colour = Ogre::ColourValue(0.5f, 0.0f, 0.0f, 1.0f);
    source.getFactions()[9].name = "South";
    WorldSituationRegion& hills = source.getRegions()[2];
    hills.name = "Hills";
    hills.position = Ogre::Vector2(1.0f, 2.0f);
    hills.size = Ogre::Vector2(3.0f, 4.0f);
    hills.textureRect = Ogre::Vector4(0.0f, 0.0f, 0.5f, 0.5f);
    hills.rotation = 0.25f;
    // north was bound before faction 9 was added, so this pointer relies on the container keeping
    // references valid as it grows.
    hills.owner = &north;
    WorldSituationFaction stranger;
    hills.occupants = {{&north, 0.75f}, {&stranger, 0.25f}};
    source.getRegions()[3].name = "Plain";
    source.getLayers()[1][7].colour = Ogre::ColourValue(0.0f, 1.0f, 0.0f, 0.5f);

    const std::string bytes = bytesOf(source);
    WorldSituation copy;
    copy.getRegions()[11];
    ASSERT_TRUE(readInto(copy, bytes));
    // Writing the copy again must give the same bytes, so a faction that was read as null has to
    // go out as -1 once more.
    EXPECT_EQ(bytesOf(copy), bytes);
    ASSERT_EQ(copy.getRegions().size(), 2u);
    const WorldSituationRegion& region = copy.getRegions().at(2);
    // Compares addresses: the owner must point into the copy's own factions, not back into the
    // source's.
    EXPECT_EQ(region.owner, &copy.getFactions().at(4));
    ASSERT_EQ(region.occupants.size(), 2u);
    EXPECT_EQ(region.occupants[0].faction, &copy.getFactions().at(4));
    EXPECT_EQ(region.occupants[0].value, 0.75f);
    // A faction not in the record travels as -1 and reads as none.
    EXPECT_EQ(region.occupants[1].faction, nullptr);
    EXPECT_EQ(copy.getRegions().at(3).owner, nullptr);
    EXPECT_EQ(region.textureRect, Ogre::Vector4(0.0f, 0.0f, 0.5f, 0.5f));
    EXPECT_EQ(copy.getLayers().at(1).at(7).textureRect, Ogre::Vector4::ZERO);

    // The visual's shape: position, size, rectangle, rotation, then colour.
    std::ostringstream shape;
    for (int i = 0; i < 9; ++i)
        writeFloat(shape, 0.0f);
    writeColour(shape, Ogre::ColourValue(0.0f, 1.0f, 0.0f, 0.5f));
    // Layers are written last and there is just one entry, so its visual is the tail of the
    // stream.
    EXPECT_EQ(bytes.substr(bytes.size() - shape.str().size()), shape.str());
}

TEST(WorldSituation, ReadingReplacesAndKeepsTheLaterOfRepeatedIds) {
    std::ostringstream out;
    writeInt32(out, 2);
    for (const char* name : {"first", "second"}) {
        writeInt32(out, 5);
        writeString(out, name, true);
        writeColour(out, Ogre::ColourValue::White);
    }
    writeInt32(out, 1);
    writeInt32(out, 0);
    // The region's visual: nine floats of shape and four of colour, 13 in all.
    for (int i = 0; i < 13; ++i)
        writeFloat(out, 0.0f);
    writeString(out, "R", true);
    // An owner of an unknown faction reads as none.
    writeInt32(out, 6);
    // One occupant, faction 5 with value 1.0; the zero after it is the layer count.
    writeInt32(out, 1);
    writeInt32(out, 5);
    writeFloat(out, 1.0f);
    writeInt32(out, 0);

    WorldSituation situation;
    situation.getLayers()[2];
    ASSERT_TRUE(readInto(situation, out.str()));
    ASSERT_EQ(situation.getFactions().size(), 1u);
    EXPECT_EQ(situation.getFactions().at(5).name, "second");
    EXPECT_EQ(situation.getRegions().at(0).owner, nullptr);
    EXPECT_EQ(situation.getRegions().at(0).occupants[0].faction, &situation.getFactions().at(5));
    EXPECT_TRUE(situation.getLayers().empty());
}

TEST(WorldSituation, ShortOrOverlongStreamsChangeNothing) {
    WorldSituation source;
    source.getFactions()[1].name = "One";
    source.getRegions()[1].occupants.resize(3);
    source.getLayers()[0][1];
    const std::string bytes = bytesOf(source);

    WorldSituation target;
    target.getFactions()[8].name = "kept";
    // Stops one byte short of the full size, so every proper prefix, the empty one included, has
    // to fail.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        EXPECT_FALSE(readInto(target, bytes.substr(0, cut))) << cut;
        EXPECT_EQ(target.getFactions().at(8).name, "kept");
    }
    // Counts of 0x7FFFFFFF with a few bytes left allocate nothing.
    std::ostringstream huge;
    writeInt32(huge, 0x7FFFFFFF);
    huge << "abcdef";
    EXPECT_FALSE(readInto(target, huge.str()));
    EXPECT_EQ(target.getFactions().size(), 1u);
}
