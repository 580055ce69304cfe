/*
 * Builds a server game and a mirroring client game, passes the bytes of writeUsers on the first to
 * readUsers on the second, and compares the client's state with what the server held. A fixture
 * fills the server once per test and starts the client smaller, so the expected values have to
 * arrive through the stream. The tests cover the round trip, position filtering, the bytes of an
 * empty slot, reuse of the statistics lists, resetting of records and refusal of damaged input. A
 * fuzz test with its own pair of games closes the set.
 */
#include "app/UserInitData.h"
#include "core/BinaryStream.h"
#include "game/Game.h"
#include "progression/UserStats.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/Fuzz.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Summary statistics (kills, deaths, time, streak, rank progression) in
// their stream form.
void setSummary(UserStats& stats, int32_t kills, int32_t deaths) {
    // The order must match what readSummaryStream reads. Both floats are exact in binary, so they
    // pass through the stream without rounding.
    std::ostringstream out;
    writeInt32(out, kills);
    writeInt32(out, deaths);
    writeFloat(out, 12.5f);
    writeInt32(out, 3);
    writeFloat(out, 0.25f);
    std::istringstream in(out.str());
    stats.readSummaryStream(in);
}

// A server with three machines: 0 and 2 in use with soldiers of factions 0
// and 1, machine 1 unused; two faction statistics records. The client is a
// mirroring game holding the same soldiers (the same persons) and one slot
// of its own.
struct UsersSectionTest : ::testing::Test {
    UsersSectionTest() {
        GameTestAccess::addMachines(server, 3);
        // Taken after addMachines, because growing the vector could leave an earlier reference
        // dangling.
        std::vector<UserInitData>& users = GameTestAccess::userInitData(server);
        users[0].setActive(true);
        users[0].name = "HOST";
        users[0].faction_id = 0;
        users[0].platform_id = 77;
        users[2].setActive(true);
        users[2].name = "GUEST";
        users[2].faction_id = 1;
        users[2].squad_tag = "ab";
        users[2].color = Ogre::ColourValue(0.5f, 0.25f, 1.0f, 1.0f);
        users[2].penalty = true;
        // The two records must exist before index 1 is filled below. The client's own records get
        // no summary, so the 40 kills expected there later can only come from the stream.
        GameTestAccess::factionStats(server).assign(2, UserStats(-1, false, &server));
        setSummary(GameTestAccess::factionStats(server)[1], 40, 9);
        setSummary(GameTestAccess::userStats(server)[2], 5, 2);
        friendly.setFactionId(0);
        enemy.setFactionId(1);

        GameTestAccess::slaveMode(client) = true;
        // One slot against the server's three makes the first successful read grow the client's
        // lists from 1 to 3.
        GameTestAccess::addMachines(client, 1);
        GameTestAccess::factionStats(client).assign(2, UserStats(-1, false, &client));
        for (int32_t i = 0; i < 2; ++i) {
            Person& person = i == 0 ? friendly : enemy;
            const Ogre::Vector3 position(100.0f + float(i), 0.0f, 200.0f + float(i));
            serverSoldiers[i].setPerson(&person);
            serverSoldiers[i].setPosition(position);
            // Slots travel as person ids, so sharing the person lets the client resolve an id to
            // its own soldier. The equal position matters too: it is part of the bytes that the
            // client must reproduce.
            clientSoldiers[i].setPerson(&person);
            clientSoldiers[i].setPosition(position);
            GameTestAccess::characters(client).push_back(&clientSoldiers[i]);
        }
        // The first argument is the machine index. Machine 1 gets no call and so stands for a slot
        // without a soldier.
        server.setUserCharacter(0, &serverSoldiers[0]);
        server.setUserCharacter(2, &serverSoldiers[1]);
    }
    ~UsersSectionTest() override {
        // The list holds plain pointers to fixture members, and the games are destroyed after the
        // soldiers, so it is emptied while the soldiers still exist.
        GameTestAccess::characters(client).clear();
        for (int32_t i = 0; i < 2; ++i) {
            serverSoldiers[i].setPerson(nullptr);
            clientSoldiers[i].setPerson(nullptr);
        }
    }

    std::string written(Game& game, int32_t filter) {
        std::ostringstream out;
        game.writeUsers(out, filter);
        return out.str();
    }
    // Returns the verdict of readUsers only; bytes left over after the section are not noticed
    // here.
    bool read(const std::string& bytes) {
        std::istringstream in(bytes);
        return client.readUsers(in);
    }

    TestSupport::LogCapture capture;
    TestSupport::GridGame serverGrid;
    TestSupport::GridGame clientGrid;
    // These references need the grids to be declared above them, since members are initialised in
    // declaration order.
    Game& server = serverGrid.game;
    Game& client = clientGrid.game;
    Person friendly;
    Person enemy;
    // Declared after the persons they point to, so they are destroyed first.
    Character serverSoldiers[2];
    Character clientSoldiers[2];
};

// The position expected for a slot with no soldier or with one withheld by the filter.
const Ogre::Vector3 UNKNOWN(-1.0f, -1.0f, -1.0f);

TEST_F(UsersSectionTest, ClientWritesBackTheSameBytes) {
    server.getMatchSettings().max_soldiers = 120;
    server.getMatchSettings().friendly_fire = true;
    server.getMatchSettings().score_mode = 1;
    server.setCommanderRadioReports(0.5f);
    const std::string bytes = written(server, -1);
    ASSERT_TRUE(read(bytes));
    // Writing from the client compares the whole section at once; the checks below name single
    // fields, which would also catch two fields swapped alike in reading and writing.
    EXPECT_EQ(written(client, -1), bytes);

    const std::vector<UserInitData>& users = GameTestAccess::userInitData(client);
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[2].name, "GUEST");
    EXPECT_EQ(users[2].squad_tag, "ab");
    EXPECT_TRUE(users[2].penalty);
    EXPECT_EQ(users[0].platform_id, 77u);
    EXPECT_EQ(GameTestAccess::userCharacters(client)[2], &clientSoldiers[1]);
    EXPECT_EQ(GameTestAccess::userCharacters(client)[1], nullptr);
    EXPECT_EQ(client.getMatchSettings().max_soldiers, 120);
    EXPECT_FLOAT_EQ(client.getCommanderRadioReports(), 0.5f);
    EXPECT_EQ(client.getFactionStats()[1].getKills(), 40);
    EXPECT_EQ(client.getUserStats()[2].getKills(), 5);
}

TEST_F(UsersSectionTest, PositionsFollowTheFactionFilter) {
    const Ogre::Vector3 friendlyAt = serverSoldiers[0].getPosition();
    const Ogre::Vector3 enemyAt = serverSoldiers[1].getPosition();
    // Filter -1 sends both positions whatever the flag says. Filter 0 or 1 sends only that
    // faction's soldier, and filter 0 with team kills as score sends neither.
    struct Case {
        int32_t filter;
        bool teamKillsAsScore;
        Ogre::Vector3 first;
        Ogre::Vector3 third;
    } cases[] = {
        {-1, false, friendlyAt, enemyAt},
        {-1, true, friendlyAt, enemyAt},
        {0, false, friendlyAt, UNKNOWN},
        {1, false, UNKNOWN, enemyAt},
        {0, true, UNKNOWN, UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.filter) + (c.teamKillsAsScore ? " team kills as score" : ""));
        server.getMatchSettings().team_kills_as_score = c.teamKillsAsScore;
        // The same client reads all cases in turn, so a withheld position must overwrite the old
        // one: the third slot holds enemyAt after the second case and must be UNKNOWN after the
        // third.
        ASSERT_TRUE(read(written(server, c.filter)));
        const std::vector<Ogre::Vector3>& positions = client.getUserPositions();
        ASSERT_EQ(positions.size(), 3u);
        EXPECT_EQ(positions[0], c.first);
        EXPECT_EQ(positions[1], UNKNOWN);
        EXPECT_EQ(positions[2], c.third);
    }
}

TEST_F(UsersSectionTest, SlotWithoutSoldierIsMinusOneAndANoByte) {
    std::ostringstream expected;
    writeUInt32(expected, 3);
    writeInt32(expected, friendly.getId());
    writeBool(expected, true);
    writeVector3(expected, serverSoldiers[0].getPosition());
    writeInt32(expected, -1);
    writeBool(expected, false);
    // Only the prefix up to machine 1's flag is compared, so this test does not fix the layout of
    // what follows.
    EXPECT_EQ(written(server, -1).substr(0, expected.str().size()), expected.str());
}

TEST_F(UsersSectionTest, StatisticsListsAcrossCounts) {
    // A growing count rebuilds the lists but keeps the local machine's own
    // record (its team kills travel in no summary).
    GameTestAccess::userStats(client)[0].onTeamKill();
    ASSERT_TRUE(read(written(server, -1)));
    ASSERT_EQ(client.getUserStats().size(), 3u);
    EXPECT_EQ(client.getUserStats()[0].getTeamkills(), 1);
    EXPECT_EQ(client.getUserStats()[2].getOwnerId(), 2);
    EXPECT_EQ(client.getUserMatchStats().size(), 3u);

    // The same count keeps the lists and replaces their contents.
    const UserStats* list = client.getUserStats().data();
    // Record 1 is not the local machine's, so its team kill survives only if the record is updated
    // in place. The pointer check alone could pass for a list refilled within its old capacity.
    GameTestAccess::userStats(client)[1].onTeamKill();
    setSummary(GameTestAccess::userStats(server)[2], 6, 2);
    ASSERT_TRUE(read(written(server, -1)));
    EXPECT_EQ(client.getUserStats().data(), list);
    EXPECT_EQ(client.getUserStats()[1].getTeamkills(), 1);
    EXPECT_EQ(client.getUserStats()[2].getKills(), 6);
}

TEST_F(UsersSectionTest, UnusedRecordIsResetToTheDefault) {
    // The first read creates record 1 on the client; the second must then clear the values planted
    // in it.
    ASSERT_TRUE(read(written(server, -1)));
    UserInitData& stale = GameTestAccess::userInitData(client)[1];
    stale.setActive(true);
    stale.name = "LEFT";
    stale.squad_tag = "zz";
    stale.platform_id = 9;
    ASSERT_TRUE(read(written(server, -1)));
    const UserInitData& record = GameTestAccess::userInitData(client)[1];
    const UserInitData fresh(false);
    EXPECT_FALSE(record.isActive());
    EXPECT_EQ(record.name, fresh.name);
    EXPECT_EQ(record.squad_tag, fresh.squad_tag);
    EXPECT_EQ(record.platform_id, 0u);
    EXPECT_EQ(record.color, fresh.color);
}

TEST_F(UsersSectionTest, MalformedSectionsFailWithoutAllocating) {
    const std::string bytes = written(server, -1);
    std::ostringstream tooMany;
    // 256 is one above the 255 that the fuzz test accepts, and comes with 10240 filler bytes. The
    // count of 200 is within that limit but has only 100 bytes behind it, less than one per
    // machine.
    writeUInt32(tooMany, 256);
    tooMany << std::string(256 * 40, '\0');
    std::ostringstream beyondBytes;
    writeUInt32(beyondBytes, 200);
    beyondBytes << std::string(100, '\0');
    std::ostringstream huge;
    writeUInt32(huge, 0xFFFFFFFFu);
    for (const std::string& malformed : {tooMany.str(), beyondBytes.str(), huge.str()}) {
        EXPECT_FALSE(read(malformed));
        // Still the single slot from the fixture, so the lists were not resized before the
        // refusal.
        EXPECT_EQ(GameTestAccess::userInitData(client).size(), 1u);
    }
    // Every cut of a valid section fails; the whole one still reads.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(read(bytes.substr(0, cut))) << cut;
    // Succeeds on the client that has just refused each shorter cut, so failed reads do not block
    // a later valid one.
    EXPECT_TRUE(read(bytes));
}

TEST(UsersSectionFuzz, MutatedSectionsNeverStopTheClient) {
    TestSupport::LogCapture capture;
    TestSupport::GridGame serverGrid;
    GameTestAccess::addMachines(serverGrid.game, 4);
    std::vector<UserInitData>& users = GameTestAccess::userInitData(serverGrid.game);
    users[1].setActive(true);
    users[1].name = "ONE";
    users[3].setActive(true);
    users[3].squad_tag = "kf";
    GameTestAccess::factionStats(serverGrid.game).assign(2, UserStats(-1, false, &serverGrid.game));
    std::ostringstream out;
    serverGrid.game.writeUsers(out, -1);
    TestSupport::GridGame clientGrid;
    GameTestAccess::slaveMode(clientGrid.game) = true;
    GameTestAccess::factionStats(clientGrid.game).assign(2, UserStats(-1, false, &clientGrid.game));
    // One client takes all the mutated inputs, so state left by one read is carried into the next.
    TestSupport::fuzzBytes({out.str()}, 53, 1500, [&](const std::string& bytes) {
        std::istringstream in(bytes);
        // The result is ignored because a mutated section may still be valid; what must hold
        // either way is the bound on the list size.
        clientGrid.game.readUsers(in);
        ASSERT_LE(clientGrid.game.getUserStats().size(), 255u);
    });
}

}  // namespace
