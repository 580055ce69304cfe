/*
 * Checks how the three kinds of owner answer their faction and how they pass through a byte
 * stream. The fixture puts one base (id 4) and one faction (id 1) into a game, and owners that
 * read an id look it up in that game's registry. A typical test builds bytes with int32Bytes,
 * feeds them through readFrom and compares the consumed count, the resulting owner and the log.
 * The last test repeats the reading with random bytes.
 */
#include "definitions/Owner.h"

#include "core/BinaryStream.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "game/Game.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

using TestSupport::LogCapture;

namespace {

std::string bytesOf(const Owner& owner) {
    std::ostringstream out;
    owner.write(out);
    return out.str();
}

std::string int32Bytes(int32_t value) {
    std::ostringstream out;
    writeInt32(out, value);
    return out.str();
}

class OwnerTest : public ::testing::Test {
protected:
    OwnerTest() {
        base.setId(4);
        GameTestAccess::governAreas(game).push_back(&base);
        GameTestAccess::factions(game)[1] = &faction;
    }
    // Runs before the members go: base and faction are destroyed ahead of game, so the pointers to
    // them are taken out of the game's lists first.
    ~OwnerTest() override {
        GameTestAccess::governAreas(game).clear();
        GameTestAccess::factions(game).clear();
    }

    // Reads the owner from the bytes; answers how many were consumed.
    std::streamoff readFrom(Owner& owner, const std::string& bytes, bool skip) {
        // The extra tail makes a read beyond the owner's own bytes show up as a larger count
        // instead of a failed stream.
        std::istringstream in(bytes + "tail");
        owner.read(in, &game.getRegistry(), skip);
        return in.tellg();
    }

    Game game{nullptr};
    GovernArea base;
    Faction faction;
};

TEST_F(OwnerTest, PlainOwnerHasNoStreamForm) {
    Owner owner;
    EXPECT_EQ(owner.getFaction(), 0);
    EXPECT_EQ(bytesOf(owner), "");
    EXPECT_EQ(readFrom(owner, "", false), 0);
}

TEST_F(OwnerTest, FactionOwnerRoundTrip) {
    OwnerByFaction owner;
    EXPECT_EQ(owner.getFaction(), 0);
    owner.setFaction(3);
    EXPECT_EQ(bytesOf(owner), std::string("\x03\x00\x00\x00", 4));

    OwnerByFaction read;
    EXPECT_EQ(readFrom(read, int32Bytes(1), false), 4);
    EXPECT_EQ(read.getFaction(), 1);
    // Skipping still consumes the four bytes of the 1; the 7 behind them stays unread, so the
    // count is 4, not 8.
    EXPECT_EQ(readFrom(read, int32Bytes(1) + int32Bytes(7), true), 4);
    EXPECT_EQ(read.getFaction(), 1);
}

TEST_F(OwnerTest, FactionOwnerRefusesFactionsTheGameDoesNotHave) {
    LogCapture capture;
    for (int32_t id : {3, -1}) {
        OwnerByFaction owner;
        owner.setFaction(1);
        EXPECT_EQ(readFrom(owner, int32Bytes(id), false), 4);
        EXPECT_EQ(owner.getFaction(), 0) << id;
        EXPECT_TRUE(capture.contains("WARNING, vehicle owner names no faction, " + std::to_string(id)));
    }
    // Cut short: nothing to take.
    OwnerByFaction owner;
    owner.setFaction(1);
    // Uses a stream of its own, since the tail added by readFrom would fill up the two lacking
    // bytes. The owner keeps faction 1 here, while a complete but unknown id resets it to 0.
    std::istringstream in(std::string("\x02\x00", 2));
    owner.read(in, &game.getRegistry(), false);
    EXPECT_EQ(owner.getFaction(), 1);
}

TEST_F(OwnerTest, BaseOwnerFollowsItsBase) {
    OwnerByGovernArea owner;
    EXPECT_EQ(owner.getFaction(), 0);
    EXPECT_EQ(bytesOf(owner), std::string("\xFF\xFF\xFF\xFF", 4));

    owner.setGovernArea(&base);
    // A new base has owner -1, which is passed on as it is; 0 is the answer for having no base at
    // all.
    EXPECT_EQ(owner.getFaction(), -1);
    base.setOwnerId(1);
    EXPECT_EQ(owner.getFaction(), 1);
    EXPECT_EQ(bytesOf(owner), int32Bytes(4));
}

TEST_F(OwnerTest, BaseOwnerReadsOnlyBasesOfTheGame) {
    LogCapture capture;
    OwnerByGovernArea owner;
    EXPECT_EQ(readFrom(owner, int32Bytes(4), false), 4);
    EXPECT_EQ(owner.getGovernArea(), &base);

    // Skipping leaves base 4 in place though 9 is unknown; the same bytes without skip clear it.
    EXPECT_EQ(readFrom(owner, int32Bytes(9), true), 4);
    EXPECT_EQ(owner.getGovernArea(), &base);

    EXPECT_EQ(readFrom(owner, int32Bytes(9), false), 4);
    EXPECT_EQ(owner.getGovernArea(), nullptr);
    EXPECT_EQ(owner.getFaction(), 0);
    EXPECT_TRUE(capture.contains("WARNING, vehicle owner names no base, 9"));

    owner.setGovernArea(&base);
    EXPECT_EQ(readFrom(owner, int32Bytes(-1), false), 4);
    EXPECT_EQ(owner.getGovernArea(), nullptr);

    // Cut short: no base.
    owner.setGovernArea(&base);
    // Unlike the faction owner, a base owner loses what it had on a short read.
    std::istringstream in(std::string("\x04", 1));
    owner.read(in, &game.getRegistry(), false);
    EXPECT_EQ(owner.getGovernArea(), nullptr);
}

// Random byte strings, a bounded repeatable run (ZKT_FUZZ_ITERATIONS and
// ZKT_FUZZ_SEED choose a longer or different one): an owner takes at most its
// four bytes and names only what the game has.
TEST_F(OwnerTest, RandomBytesNameOnlyWhatTheGameHas) {
    auto setting = [](const char* name, unsigned long fallback) {
        const char* text = std::getenv(name);
        // Unset and empty variables give the fallback; text that is no number gives 0 from
        // strtoul, which as an iteration count means no run.
        return text && *text ? std::strtoul(text, nullptr, 10) : fallback;
    };
    const unsigned long iterations = setting("ZKT_FUZZ_ITERATIONS", 2000);
    std::mt19937 random(uint32_t(setting("ZKT_FUZZ_SEED", 25)));
    LogCapture capture;
    for (unsigned long i = 0; i < iterations; ++i) {
        std::string bytes(random() % 7, '\0');
        for (char& byte : bytes)
            // Small values often, so that real ids come up.
            byte = char(random() % 3 == 0 ? random() % 6 : random());
        const bool skip = random() % 4 == 0;

        OwnerByFaction byFaction;
        std::istringstream factionIn(bytes);
        byFaction.read(factionIn, &game.getRegistry(), skip);
        EXPECT_TRUE(byFaction.getFaction() == 0 || byFaction.getFaction() == 1);

        OwnerByGovernArea byBase;
        std::istringstream baseIn(bytes);
        byBase.read(baseIn, &game.getRegistry(), skip);
        EXPECT_TRUE(byBase.getGovernArea() == nullptr || byBase.getGovernArea() == &base);
        // On shorter input the stream may have failed, and tellg then answers -1, so the position
        // is checked for 4 to 6 bytes.
        if (bytes.size() >= 4) {
            EXPECT_EQ(factionIn.tellg(), 4);
            EXPECT_EQ(baseIn.tellg(), 4);
        }
        capture.clear();
    }
}

}  // namespace
