/*
 * Checks how player profiles are named, saved, loaded, checked at login and uploaded. The manager
 * takes a name and a player index, derives the file name from the name, and moves data between the
 * files and the game's user records and statistics. A save may be handed to a writer thread, and
 * reads have to see it before it is on disk; with a realm configured, a save is also queued for
 * the profile server. The fixture gives each test its own folder and one active player, and a
 * local HTTP stub stands in for the server.
 */
#include "progression/ProfileManager.h"

#include "app/AppData.h"
#include "app/Application.h"
#include "app/headless/VisualHudInterface.h"
#include "config/StatsCounterConfigLoader.h"
#include "definitions/ContentTables.h"
#include "definitions/VehicleSpec.h"
#include "progression/StatsCounterConfig.h"
#include "core/Log.h"
#include "game/Game.h"
#include "network/Interaction.h"
#include "progression/AchievementMonitors.h"
#include "progression/UserStats.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/HttpStub.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/stat.h>

using TestSupport::HttpStub;
using TestSupport::LogCapture;
using TestSupport::TempFolder;

namespace {

// The profile file name of "abc".
const std::string ABC_HASH = "193485963";

// A game of an application whose user data folder is a fresh working folder,
// with machines 0 to 2; machine 1 is the active player "abc".
class ProfileManagerTest : public ::testing::Test {
protected:
    ProfileManagerTest() {
        GameTestAccess::addMachines(game, 3);
        UserInitData& abc = GameTestAccess::userInitData(game)[1];
        abc.setActive(true);
        abc.name = "abc";
        abc.digest = "D1";
        abc.rid = "R1";
        abc.squad_tag = "ab";
        abc.color = Ogre::ColourValue(1.0f, 0.5f, 0.25f, 1.0f);
        // The value does not fit in 32 bits. The profile is expected to hold sid=7, its low 32
        // bits.
        abc.platform_id = 0x100000007ull;
        // Replaces the record with one that belongs to player 1 and tracks achievements; the
        // loading test expects both properties to survive a load.
        GameTestAccess::userStats(game)[1] = UserStats(1, true, &game);
    }
    // The realm test turns verbose logging on and leaves it to this destructor to turn it off.
    ~ProfileManagerTest() override { setVerbose(false); }

    ProfileManager& profiles() { return *game.getProfileManager(); }
    std::string folder() { return application.appData()->profilesFolder(); }
    void writeProfile(const std::string& text) { folderFiles.write("profiles/" + ABC_HASH + ".profile", text); }
    // Returns the permission bits, or -1 if the file cannot be examined, which the tests also use
    // to show that no file was written.
    static int modeOf(const std::string& path) {
        struct stat status;
        return stat(path.c_str(), &status) == 0 ? int(status.st_mode & 0777) : -1;
    }

    LogCapture capture;
    // Content is read from the worktree the tests started in.
    const std::string sourceRoot = std::filesystem::current_path().string();
    // The member order matters: sourceRoot must be taken before this folder becomes the working
    // folder, and the application and game are built after it so that they use it.
    TempFolder folderFiles{true};
    Application application;
    Game game{&application};
};

TEST_F(ProfileManagerTest, FileNamesAreTheNameHash) {
    // The numbers come from starting at 5381 and, for each character, multiplying by 33 and adding
    // the character. For "abc": 5381 * 33 + 97 = 177670, then 177670 * 33 + 98 = 5863208, then
    // 5863208 * 33 + 99 = 193485963.
    EXPECT_EQ(profiles().getProfileFileName(ProfileKey("abc", 1)), ABC_HASH);
    EXPECT_EQ(profiles().getProfileFileName(ProfileKey("", 1)), "5381");
    // The character is added as a signed value: 0xE9 is -23, and 5381 * 33 - 23 = 177550. An
    // unsigned reading would give other file names for names with such characters.
    EXPECT_EQ(profiles().getProfileFileName(ProfileKey("\xE9", 1)), "177550");
    // A name made to climb out of the folder is still only a number.
    EXPECT_EQ(profiles().getPersonFileName(ProfileKey("../../etc/passwd", 1), ""),
              profiles().getProfileFileName(ProfileKey("../../etc/passwd", 1)) + ".person");
}

TEST_F(ProfileManagerTest, SavingWritesBothFilesForTheOwnerAlone) {
    Person person;
    GameTestAccess::userStats(game)[1].onKill(nullptr, false);
    profiles().saveProfile(ProfileKey("abc", 1), &person);
    const std::string profilePath = folder() + ABC_HASH + ".profile";
    const std::string personPath = folder() + ABC_HASH + ".person";
    // Both files must be readable and writable by the owner and closed to group and others.
    EXPECT_EQ(modeOf(profilePath), 0600);
    EXPECT_EQ(modeOf(personPath), 0600);
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(profilePath.c_str()));
    const TiXmlElement* profile = document.RootElement();
    ASSERT_EQ(std::string(profile->Value()), "profile");
    std::string attributes;
    for (const TiXmlAttribute* a = profile->FirstAttribute(); a; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + ";";
    // Compares the order of the attributes as well as their values.
    EXPECT_EQ(attributes,
              "game_version=118;username=abc;digest=D1;sid=7;rid=R1;squad_tag=ab;color=1 0.5 0.25 1;");
    ASSERT_NE(profile->FirstChildElement("stats"), nullptr);
    EXPECT_STREQ(profile->FirstChildElement("stats")->Attribute("kills"), "1");
    TiXmlDocument personDocument;
    ASSERT_TRUE(personDocument.LoadFile(personPath.c_str()));
    EXPECT_EQ(std::string(personDocument.RootElement()->Value()), "person");

    // Without a realm there is no client and nothing to wait for.
    EXPECT_EQ(profiles().getProfileServer(), nullptr);
    profiles().waitForProfileServerTasks();

    // A key outside the players saves nothing.
    profiles().saveProfile(ProfileKey("xyz", 7), &person);
    profiles().saveProfile(ProfileKey("xyz", -1), &person);
    EXPECT_EQ(modeOf(folder() + profiles().getProfileFileName(ProfileKey("xyz", 7)) + ".profile"), -1);
}

// A leave's save is written by the writer's thread: the manager reads it at
// once, a save of the same files after it wins, and a flush puts it on disk.
TEST_F(ProfileManagerTest, ALaterSaveIsReadAtOnceAndNeverWritesOverANewerOne) {
    Person person;
    const std::string profilePath = folder() + ABC_HASH + ".profile";
    // Reads the file itself and not through the manager, which could answer from a save still
    // waiting to be written. A missing or unreadable file gives "none".
    auto killsOnDisk = [&] {
        TiXmlDocument document;
        if (!document.LoadFile(profilePath.c_str()) || !document.RootElement())
            return std::string("none");
        const TiXmlElement* stats = document.RootElement()->FirstChildElement("stats");
        return std::string(stats && stats->Attribute("kills") ? stats->Attribute("kills") : "none");
    };
    // Repeated because the outcome depends on how far the writer thread has come when the next
    // save arrives.
    for (int round = 0; round < 20; ++round) {
        GameTestAccess::userStats(game)[1] = UserStats(1, true, &game);
        GameTestAccess::userStats(game)[1].onKill(nullptr, false);
        profiles().saveProfile(ProfileKey("abc", 1), &person, true);
        // Clears the record in memory, so the 1 kill expected below can only come from the load.
        GameTestAccess::userStats(game)[1] = UserStats(1, true, &game);
        profiles().loadProfile(ProfileKey("abc", 1));
        EXPECT_EQ(GameTestAccess::userStats(game)[1].getKills(), 1);
        EXPECT_TRUE(profiles().loadPerson(ProfileKey("abc", 1), &person));

        GameTestAccess::userStats(game)[1].onKill(nullptr, false);
        profiles().saveProfile(ProfileKey("abc", 1), &person);
        // The second save, made without the extra argument, is on disk when the call returns.
        EXPECT_EQ(killsOnDisk(), "2");
        profiles().flushWrites();
        // Checked again after the flush: by then a leftover write of the first save, with 1 kill,
        // would have replaced the 2.
        EXPECT_EQ(killsOnDisk(), "2");
        // The next round starts without a profile on disk, so it cannot read this round's result.
        std::remove(profilePath.c_str());
    }
    GameTestAccess::userStats(game)[1] = UserStats(1, true, &game);
    GameTestAccess::userStats(game)[1].onKill(nullptr, false);
    // With no other save after it, the deferred one must itself reach the disk by the end of the
    // flush, with the same permissions as a direct save.
    profiles().saveProfile(ProfileKey("abc", 1), &person, true);
    profiles().flushWrites();
    EXPECT_EQ(killsOnDisk(), "1");
    EXPECT_EQ(modeOf(profilePath), 0600);
}

TEST_F(ProfileManagerTest, CredentialsAreCheckedAgainstTheStoredProfile) {
    // With the player active, the name would count as taken and the stored profile would not
    // decide the result.
    GameTestAccess::userInitData(game)[1].setActive(false);
    struct Case {
        std::string profile;
        std::string digest;
        std::string rid;
        int32_t expected;
    };
    // 3 means no usable profile. A wrong digest gives -1, but 2 if the rid matches; a right digest
    // gives 1, but -2 if a different rid is stored. A profile without a rid accepts any, and one
    // without a digest matches an empty digest. Digests are compared with case, so "d" does not
    // match "D". Another username gives -3, while a missing one is accepted.
    const Case cases[] = {
        {"", "D", "", 3},
        {"not xml <", "D", "", 3},
        {"<other/>", "D", "", 3},
        {"<profile username='abc' digest='D' rid='R'/>", "wrong", "R", 2},
        {"<profile username='abc' digest='D' rid='R'/>", "D", "X", -2},
        {"<profile username='abc' digest='D'/>", "D", "any", 1},
        {"<profile username='abc' digest='D' rid=''/>", "d", "", -1},
        {"<profile username='abc'/>", "", "", 1},
        {"<profile username='abc'/>", "x", "", -1},
        {"<profile digest='D'/>", "D", "", 1},
        {"<profile username='abd' digest='D'/>", "D", "", -3},
    };
    for (const Case& test : cases) {
        writeProfile(test.profile);
        EXPECT_EQ(profiles().checkCredentials("abc", test.digest, test.rid), test.expected) << test.profile;
    }
    // Three hundred nested elements that are never closed must be treated like any other unusable
    // profile, with the result 3.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<profile>";
    writeProfile(deep);
    EXPECT_EQ(profiles().checkCredentials("abc", "", ""), 3);
    // An active player's name is taken whatever the stored profile says.
    GameTestAccess::userInitData(game)[2].setActive(true);
    GameTestAccess::userInitData(game)[2].name = "abc";
    writeProfile("<profile username='abc' digest='D'/>");
    // The digest matches, but machine 2 is active under this name, so the result is 0 and not 1.
    EXPECT_EQ(profiles().checkCredentials("abc", "D", ""), 0);
    // The digest of the fixture's player must not appear in the log.
    EXPECT_FALSE(capture.containsText("D1"));
}

TEST_F(ProfileManagerTest, LoadingRestoresStatisticsAndSquadTag) {
    // Emptied so that the tag found after loading must come from the file.
    GameTestAccess::userInitData(game)[1].squad_tag = "";
    writeProfile("<profile game_version='58' username='abc' squad_tag='xy'><stats kills='4'>"
                 "<monitor><award name_hint='Kill combo 5x' count='2'/></monitor></stats></profile>");
    profiles().loadProfile(ProfileKey("abc", 1));
    const UserStats& stats = game.getUserStats()[1];
    EXPECT_EQ(stats.getKills(), 4);
    EXPECT_EQ(stats.getOwnerId(), 1);
    EXPECT_TRUE(stats.isTrackingAchievements());
    // The monitor has no name and its award carries the combo length in a text hint: "Kill combo
    // 5x" with count 2 becomes two combos of length 5.
    EXPECT_EQ(dynamic_cast<const KillCombo&>(*stats.getMonitors()[0]).getHistogram(),
              (std::map<int32_t, int32_t>{{5, 2}}));
    EXPECT_EQ(game.getUserInitData(1).squad_tag, "xy");

    // A tag that fails the client's check, another name's profile and a key
    // outside the players load nothing.
    struct Case {
        std::string profile;
        int32_t playerIndex;
    };
    // Index 5 is beyond the three machines, "a1" is not an accepted tag, and "zzz" is not the name
    // in the key. The second profile has no stats element, and the 4 kills must survive that too.
    const Case cases[] = {
        {"<profile username='abc' squad_tag='toolong'><stats kills='9'/></profile>", 5},
        {"<profile username='abc' squad_tag='a1'/>", 1},
        {"<profile username='zzz' squad_tag='zz'><stats kills='9'/></profile>", 1},
    };
    for (const Case& test : cases) {
        writeProfile(test.profile);
        profiles().loadProfile(ProfileKey("abc", test.playerIndex));
        EXPECT_EQ(game.getUserInitData(1).squad_tag, "xy") << test.profile;
        EXPECT_EQ(game.getUserStats()[1].getKills(), 4) << test.profile;
    }

    // The person file: read when usable, else the person stays.
    Person saved;
    saved.setName("Kowalski");
    // Writes the person file that the next load reads. It also writes the profile file again,
    // which the rest of this test does not use.
    profiles().saveProfile(ProfileKey("abc", 1), &saved);
    Person loaded;
    EXPECT_TRUE(profiles().loadPerson(ProfileKey("abc", 1), &loaded));
    EXPECT_EQ(loaded.getName(), "Kowalski");
    // A root element other than "person" makes the load return false, and the caller's object
    // keeps its name.
    folderFiles.write("profiles/" + ABC_HASH + ".person", "<nobody/>");
    Person untouched;
    untouched.setName("Nowak");
    EXPECT_FALSE(profiles().loadPerson(ProfileKey("abc", 1), &untouched));
    EXPECT_EQ(untouched.getName(), "Nowak");
}

TEST_F(ProfileManagerTest, NumbersThatAreNotFiniteLoadAsDefaultsAndAreWrittenBackFinite) {
    writeProfile("<profile game_version='118' username='abc'><stats kills='2' time_played='nan' "
                 "distance_moved='-inf' rank_progression='inf'/></profile>");
    folderFiles.write("profiles/" + ABC_HASH + ".person",
                      "<person max_authority_reached='-inf' authority='inf' job_points='NaN' name='Kowalski'/>");
    profiles().loadProfile(ProfileKey("abc", 1));
    Person person;
    ASSERT_TRUE(profiles().loadPerson(ProfileKey("abc", 1), &person));

    const UserStats& stats = game.getUserStats()[1];
    // One bad number must not discard the rest: the kills and the name are loaded while the other
    // values become 0.
    EXPECT_EQ(stats.getKills(), 2);
    EXPECT_EQ(stats.getTimePlayed(), 0.0f);
    EXPECT_EQ(stats.getDistanceMoved(), 0.0f);
    EXPECT_EQ(stats.getRankProgression(), 0.0f);
    EXPECT_EQ(person.getName(), "Kowalski");
    EXPECT_EQ(person.getAuthority(), 0.0f);
    EXPECT_EQ(person.getMaxAuthorityReached(), 0.0f);
    EXPECT_EQ(person.getJobPoints(), 0.0f);
    for (const char* name :
         {"time_played", "distance_moved", "rank_progression", "max_authority_reached", "authority", "job_points"})
        EXPECT_TRUE(capture.containsText(std::string(" ") + name + " not a finite number")) << name;

    profiles().saveProfile(ProfileKey("abc", 1), &person);
    struct Written {
        std::string file;
        std::string element;
        std::vector<std::string> attributes;
    };
    const Written written[] = {
        {".profile", "stats", {"time_played", "distance_moved", "rank_progression"}},
        {".person", "person", {"max_authority_reached", "authority", "job_points"}},
    };
    for (const Written& w : written) {
        TiXmlDocument document;
        ASSERT_TRUE(document.LoadFile((folder() + ABC_HASH + w.file).c_str())) << w.file;
        const TiXmlElement* element = document.RootElement();
        // In the profile file the values sit on a child of the root, in the person file on the
        // root itself.
        if (w.element != element->Value())
            element = element->FirstChildElement(w.element);
        ASSERT_NE(element, nullptr) << w.file;
        for (const std::string& attribute : w.attributes) {
            ASSERT_NE(element->Attribute(attribute), nullptr) << attribute;
            // strtod also accepts "inf" and "nan" as numbers, so the check for finiteness is what
            // catches them. The overload of Attribute() that takes a std::string returns a pointer
            // to a std::string, hence the dereferencing.
            EXPECT_TRUE(std::isfinite(std::strtod(element->Attribute(attribute)->c_str(), nullptr)))
                << attribute << "=" << *element->Attribute(attribute);
        }
    }

    // The largest finite values, where rewards stop, are written so that they
    // read back without a warning.
    const float largest = std::numeric_limits<float>::max();
    person.setAuthority(largest);
    person.setJobPoints(largest);
    // The load above left the progression at 0, so adding the largest float gives exactly that
    // value.
    GameTestAccess::userStats(game)[1].addRankProgression(largest);
    profiles().saveProfile(ProfileKey("abc", 1), &person);
    // Drops the warnings from the first load, which would otherwise make the check below fail.
    capture.clear();
    profiles().loadProfile(ProfileKey("abc", 1));
    Person again;
    ASSERT_TRUE(profiles().loadPerson(ProfileKey("abc", 1), &again));
    EXPECT_FALSE(capture.containsText("WARNING"));
    EXPECT_GT(again.getAuthority(), 3.4e38f);
    // Only the authority was set; the highest authority reached has to follow it.
    EXPECT_GT(again.getMaxAuthorityReached(), 3.4e38f);
    EXPECT_GT(again.getJobPoints(), 3.4e38f);
    EXPECT_EQ(game.getUserStats()[1].getRankProgression(), largest);
}

// The profile loads while its user joins: its squad tag is stored in the
// user's record, which the join announces, not applied and sent on its own.
TEST_F(ProfileManagerTest, LoadingStoresTheSquadTagWithoutAnnouncingIt) {
    // Counts refreshes, since applying the tag in the usual way would redraw the display.
    struct CountingHud : Visual::HudInterface {
        void refresh() override { ++refreshes; }
        int refreshes = 0;
    } hud;
    Interaction interaction(&game);
    interaction.setRecording(true);
    GameTestAccess::interaction(game) = &interaction;
    GameTestAccess::hud(game) = &hud;
    writeProfile("<profile username='abc' squad_tag='xy'/>");
    profiles().loadProfile(ProfileKey("abc", 1));
    EXPECT_EQ(game.getUserInitData(1).squad_tag, "xy");
    // Recording is on, so a message sent to player 1 would have left bytes in this stream.
    EXPECT_EQ(interaction.getPeerStream(1).str(), "");
    EXPECT_EQ(hud.refreshes, 0);
    // The display and the interaction are local to this test while the game belongs to the
    // fixture, so the game must let go of both before they are destroyed.
    GameTestAccess::hud(game) = nullptr;
    GameTestAccess::interaction(game) = nullptr;
}

TEST_F(ProfileManagerTest, ARealmUploadsEverySavedProfile) {
    HttpStub stub;
    HttpStub::Answer slow;
    // The delay keeps the first upload busy while the next two saves arrive, which is what lets
    // them be merged.
    slow.delayMs = 300;
    stub.script(slow);
    ServerSettings& settings = GameTestAccess::serverSettings(game);
    settings.realm = "realm";
    settings.realm_password_digest = "RD";
    // Set before the client starts. This address is used in place of the one passed to
    // startProfileServer(), as the requests do arrive at the stub.
    settings.profile_server_url = stub.url("p/");
    profiles().startProfileServer("http://127.0.0.1:1/");
    ASSERT_NE(profiles().getProfileServer(), nullptr);
    Person person;
    profiles().saveProfile(ProfileKey("abc", 1), &person);
    EXPECT_EQ(profiles().getProfileServer()->queuedTaskCount(), 1);
    // Starts the first upload, so later saves can no longer join it.
    profiles().getProfileServer()->pump();
    // Two more saves wait behind the slow first upload and go as one.
    profiles().saveProfile(ProfileKey("abc", 1), &person);
    profiles().saveProfile(ProfileKey("abc", 1), &person);
    setVerbose(true);
    profiles().waitForProfileServerTasks();
    EXPECT_EQ(profiles().getProfileServer()->queuedTaskCount(), 0);
    int waits = 0;
    for (const std::string& line : capture.lines())
        waits += line.find("waiting for profile server tasks to complete, tasks left=") != std::string::npos;
    EXPECT_EQ(waits, 1);
    // Three saves leave two tasks: the upload under way and the merged one behind it. The wait
    // reports this once and not on every pass.
    EXPECT_TRUE(capture.contains("waiting for profile server tasks to complete, tasks left=2"));
    ASSERT_TRUE(stub.waitForRequests(2, 20000));
    profiles().destroyProfileServer();

    const std::vector<HttpStub::Request> sent = stub.requests();
    EXPECT_EQ(sent[0].target, "/p/set_profile.php?realm=realm&realm_digest=RD");
    const std::string body = TestSupport::percentDecoded(sent[0].body);
    // The body starts right here, at position 0. Single quotes mark the wrapper around the player,
    // double quotes the XML printed for the profile inside it.
    EXPECT_EQ(body.find("<data><player hash='" + ABC_HASH + "' digest='D1' rid='R1'><person "), 0u) << body;
    EXPECT_NE(body.find("</person><profile game_version=\"118\" username=\"abc\" digest=\"D1\" sid=\"7\""),
              std::string::npos)
        << body;
    // The first line break is the one before the closing tag: a newline and the seven characters
    // of "</data>" make 8. The person and the profile are therefore sent without line breaks.
    EXPECT_EQ(body.find('\n'), body.size() - 8) << body;
    const std::string merged = TestSupport::percentDecoded(sent[1].body);
    // Merging keeps both saves as separate player elements, one per line, even though they belong
    // to the same player.
    EXPECT_NE(merged.find("</player>\n<player "), std::string::npos) << merged;
    EXPECT_FALSE(capture.containsText("WARNING, profile server call failed"));
}

TEST_F(ProfileManagerTest, AJoinedPlayersProfileShowsTheDemoMapsCounters) {
    VehicleSpec* pickup = new VehicleSpec();
    pickup->key = "pickup";
    // The vehicle has to be known before the achievements are loaded, as the file must load
    // without a warning.
    GameTestAccess::vehicleSpecs(game).push_back(pickup);
    StatsCounterConfigLoader loader;
    loader.setGame(&game);
    // The path starts at sourceRoot because the working folder is by now the temporary one.
    loadStatsCounterConfigFile(&loader, sourceRoot + "/media/packages/vanilla/crossing_achievements.xml");
    ASSERT_EQ(game.getContent().getStatsCounterConfigs().size(), 2u);
    EXPECT_FALSE(capture.containsText("WARNING"));
    // The fixture built its record before these definitions existed, so a new one is needed to get
    // their counters.
    GameTestAccess::userStats(game)[1] = UserStats(1, true, &game);
    GameTestAccess::userStats(game)[1].onKill(nullptr, false);
    Person person;
    profiles().saveProfile(ProfileKey("abc", 1), &person);
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile((folder() + ABC_HASH + ".profile").c_str()));
    std::string monitors;
    for (const TiXmlElement* monitor = document.RootElement()->FirstChildElement("stats")->FirstChildElement("monitor");
         monitor; monitor = monitor->NextSiblingElement("monitor")) {
        // Monitors written without a name are skipped. The two from the definitions follow the
        // fixed ones, in the order in which they were loaded.
        if (const char* name = monitor->Attribute("name"))
            monitors += std::string(name) + ";";
    }
    EXPECT_EQ(monitors, "kill combo;death streak;crossing riflemen;crossing pickups;");
}

}  // namespace
