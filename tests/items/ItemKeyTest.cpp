/*
 * Pins down the byte form of item keys and item slots by writing them to a string stream and
 * reading them back. A key takes two bytes, a slot six. The slot checks also cover the memory of
 * the last held kind and the mapping from slot number to item kind.
 */
#include "items/ItemKey.h"
#include "items/ItemSlot.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(ItemKeyTest, BytesAndReadingBack) {
    struct Case {
        ItemKey key;
        std::string bytes;
        ItemKey readBack;
    };
    // Both parts shrink to one signed byte: 0xFE returns as -2, 255 as -1, and 300 (0x12C) keeps
    // just 0x2C, which is 44.
    const Case cases[] = {
        {ItemKey(3, -1), std::string("\x03\xFF", 2), ItemKey(3, -1)},
        {ItemKey(0xFE, 2), std::string("\xFE\x02", 2), ItemKey(-2, 2)},
        {ItemKey(0, 255), std::string("\x00\xFF", 2), ItemKey(0, -1)},
        {ItemKey(1, 300), std::string("\x01\x2C", 2), ItemKey(1, 44)},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        c.key.write(out);
        EXPECT_EQ(out.str(), c.bytes);
        std::istringstream in(out.str());
        ItemKey read(9, 9);
        read.read(in, false);
        EXPECT_EQ(read, c.readBack);
        std::istringstream skipped(out.str());
        ItemKey kept(9, 9);
        // Skipping moves the stream past both bytes but leaves the key as it was.
        kept.read(skipped, true);
        EXPECT_EQ(kept, ItemKey(9, 9));
        EXPECT_EQ(skipped.tellg(), std::streampos(2));
    }
}

TEST(ItemKeyTest, SlotsRememberTheirLastKind) {
    ItemSlot slot;
    std::ostringstream fresh;
    slot.write(fresh);
    EXPECT_EQ(fresh.str(), std::string("\xFF\xFF\x00\x00\x00\x00", 6));

    slot.setIndex(5);
    // Emptying the slot leaves the last index at 5; the next real index replaces it.
    slot.setIndex(-1);
    EXPECT_EQ(slot.getIndex(), -1);
    EXPECT_EQ(slot.lastIndex, 5);
    slot.setIndex(7);
    slot.amount = 3;
    EXPECT_EQ(slot.lastIndex, 7);
    std::ostringstream out;
    slot.write(out);
    std::istringstream in(out.str());
    ItemSlot read;
    read.read(in, false);
    EXPECT_EQ(read.index, 7);
    EXPECT_EQ(read.lastIndex, 7);
    EXPECT_EQ(read.amount, 3);

    // Slots 0 and 1 share kind 0; numbers outside 0 to 4 give kind 4.
    const int32_t kinds[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 4}, {4, 3}, {5, 4}, {-1, 4}};
    for (const auto& kind : kinds)
        EXPECT_EQ(getItemKindOfSlot(kind[0]), kind[1]) << kind[0];
}

}  // namespace
