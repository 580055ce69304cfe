/*
 * Checks how the game saves its summary statistics and completed journal keys to
 * summary_profile.xml, reads them back, and deletes user profile files. The fixture points the
 * game's summary statistics at its own UserStats object, so what a read or write does to them can
 * be inspected directly. File names are relative to the fixture's working folder: a test plants or
 * lets the game write a file there, then compares counters, journal keys or the files left behind.
 */
#include "game/Game.h"

#include "app/AppData.h"
#include "app/Application.h"
#include "core/FileUtil.h"
#include "progression/Journal.h"
#include "progression/UserStats.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using TestSupport::LogCapture;
using TestSupport::TempFolder;
using TestSupport::readFileText;

namespace {

// A game of an application whose user data folder is a fresh working folder.
class GameProfileTest : public ::testing::Test {
protected:
    GameProfileTest() { GameTestAccess::summaryStats(game) = &summary; }
    // Members are destroyed in reverse order, so summary goes before game. Clearing the pointer
    // first leaves the game no dangling address during its own destruction.
    ~GameProfileTest() override { GameTestAccess::summaryStats(game) = nullptr; }

    LogCapture capture;
    // Declared before application and game, so the folder is in place when they are constructed
    // and outlives them both.
    TempFolder folder{true};
    Application application;
    Game game{&application};
    UserStats summary{-1, false, &game};
};

TEST_F(GameProfileTest, WrittenProfileIsReadBackAtTheNextStart) {
    for (int i = 0; i < 7; ++i)
        summary.onKill(nullptr, false);
    // 12.5 is exact in binary, so both the written text "12.500000" and the value read back can be
    // compared exactly.
    summary.update(12.5f);
    game.getJournal()->completeKey("first");
    game.getJournal()->completeKey("second");
    game.writeSummaryProfile();

    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile("summary_profile.xml"));
    const TiXmlElement* profile = document.RootElement();
    ASSERT_NE(profile, nullptr);
    EXPECT_STREQ(profile->Value(), "profile");
    EXPECT_STREQ(profile->Attribute("game_version"), "118");
    const TiXmlElement* stats = profile->FirstChildElement("stats");
    ASSERT_NE(stats, nullptr);
    EXPECT_STREQ(stats->Attribute("kills"), "7");
    EXPECT_STREQ(stats->Attribute("time_played"), "12.500000");
    ASSERT_NE(profile->FirstChildElement("journal"), nullptr);
    EXPECT_FALSE(fileExists("summary_profile.xml.tmp"));

    // A second game with empty statistics plays the next start, so the values it ends up with can
    // only come from the file.
    Game next(&application);
    UserStats nextSummary(-1, false, &next);
    GameTestAccess::summaryStats(next) = &nextSummary;
    next.readSummaryProfile();
    // nextSummary is destroyed before next, so the pointer is taken back while both still exist.
    GameTestAccess::summaryStats(next) = nullptr;
    EXPECT_EQ(nextSummary.getKills(), 7);
    EXPECT_FLOAT_EQ(nextSummary.getTimePlayed(), 12.5f);
    EXPECT_EQ(next.getJournal()->getCompletedKeys(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(GameProfileTest, ClearJournalWordSkipsTheJournalOnce) {
    folder.write("summary_profile.xml", "<profile game_version=\"90\"><stats deaths=\"4\"/>"
                                        "<journal><completed_entry key=\"k\"/></journal></profile>");
    // The first read uses the word up: it loads the deaths but skips the journal, and the argument
    // is gone afterwards. The second read of the same file therefore does bring in "k".
    application.arguments().push_back("clear_journal");
    game.readSummaryProfile();
    EXPECT_EQ(summary.getDeaths(), 4);
    EXPECT_TRUE(game.getJournal()->getCompletedKeys().empty());
    EXPECT_FALSE(application.hasArgument("clear_journal"));
    game.readSummaryProfile();
    EXPECT_EQ(game.getJournal()->getCompletedKeys(), (std::vector<std::string>{"k"}));

    // Whatever version was read, the written one is the game's.
    game.writeSummaryProfile();
    EXPECT_NE(readFileText("summary_profile.xml").find("game_version=\"118\""), std::string::npos);
}

TEST_F(GameProfileTest, NumbersThatDoNotReadWholeKeepTheirValues) {
    summary.onKill(nullptr, false);
    summary.onDeath(false);
    summary.onDeath(false);
    summary.update(3.0f);
    // 99999999999 does not fit in 32 bits, "0x10" is no plain decimal number and "nan" is no
    // usable time, so the counters set above stay. Rejection works per attribute: teamkills in the
    // same element is still taken.
    folder.write("summary_profile.xml", "<profile game_version=\"118\"><stats kills=\"99999999999\" "
                                        "deaths=\"0x10\" time_played=\"nan\" teamkills=\"6\"/></profile>");
    game.readSummaryProfile();
    EXPECT_EQ(summary.getKills(), 1);
    EXPECT_EQ(summary.getDeaths(), 2);
    EXPECT_FLOAT_EQ(summary.getTimePlayed(), 3.0f);
    EXPECT_EQ(summary.getTeamkills(), 6);
}

TEST_F(GameProfileTest, WriteNeverGoesThroughWhatStandsAtAFixedTemporaryName) {
    folder.write("summary_profile.xml", "<profile game_version=\"118\"><stats kills=\"3\"/></profile>");
    // A device that swallows the text only to fail when it is flushed.
    ASSERT_EQ(symlink("/dev/full", "summary_profile.xml.tmp"), 0);
    for (int i = 0; i < 9; ++i)
        summary.onKill(nullptr, false);
    game.writeSummaryProfile();

    struct stat status;
    // lstat does not follow links, so this shows that the profile is itself a regular file and not
    // the planted link moved into its place.
    ASSERT_EQ(lstat("summary_profile.xml", &status), 0);
    ASSERT_TRUE(S_ISREG(status.st_mode));
    EXPECT_NE(readFileText("summary_profile.xml").find("kills=\"9\""), std::string::npos);
    ASSERT_EQ(lstat("summary_profile.xml.tmp", &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
}

// Four unusable inputs are read in turn: no file, a foreign root element, an unclosed tag and a
// folder. They all act on the same statistics and journal, so one check at the end covers them.
TEST_F(GameProfileTest, BrokenOrMissingProfileLeavesStatsEmpty) {
    game.readSummaryProfile();
    folder.write("summary_profile.xml", "<other/>");
    game.readSummaryProfile();
    folder.write("summary_profile.xml", "<profile");
    game.readSummaryProfile();
    // A folder reports a length that no buffer should be sized by.
    ASSERT_EQ(std::remove("summary_profile.xml"), 0);
    ASSERT_EQ(mkdir("summary_profile.xml", 0700), 0);
    game.readSummaryProfile();
    EXPECT_EQ(summary.getKills(), 0);
    EXPECT_TRUE(game.getJournal()->getCompletedKeys().empty());
}

TEST_F(GameProfileTest, ClearUserProfilesRemovesOnlyProfileFiles) {
    const std::string profiles = application.appData()->profilesFolder();
    folder.write(profiles + "a.profile", "x");
    folder.write(profiles + "PLAYER.PROFILE", "x");
    folder.write(profiles + "b.person", "x");
    folder.write(profiles + "notes.txt", "x");
    folder.write("outside.profile", "keep");
    // The link has a matching extension but leads out of the profiles folder. Only its target is
    // checked: that file must keep its content.
    ASSERT_EQ(symlink(folder.file("outside.profile").c_str(), (profiles + "link.profile").c_str()), 0);
    game.clearUserProfiles();
    EXPECT_FALSE(fileExists(profiles + "a.profile"));
    EXPECT_FALSE(fileExists(profiles + "PLAYER.PROFILE"));
    EXPECT_FALSE(fileExists(profiles + "b.person"));
    EXPECT_TRUE(fileExists(profiles + "notes.txt"));
    EXPECT_EQ(readFileText("outside.profile"), "keep");
}

}  // namespace
