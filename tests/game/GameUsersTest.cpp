/*
 * Follows the users of a Game through joining, updating, changing faction, taking squad tags and
 * leaving. setUserInitData and updateUserData change the slot of a machine id, and the resulting
 * events land in the streams of a recording Interaction: one global, one per peer and one per
 * block. The tests compare those streams as raw bytes, and clear them before an action whose
 * events they want to see alone. Without a network host a join writes nothing to the global
 * stream, so tests of announcements call serve() first. The fixture lends its Interaction to the
 * game and takes it back at the end.
 */
#include "app/UserInitData.h"
#include "factions/Faction.h"
#include "game/Game.h"
#include "network/Interaction.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NetworkTestAids.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The event codes of a stream of record-only events without fields of
// their own beyond those the test knows: 46 (29 bytes with empty lists),
// 50 (9 bytes without markers), 56 (1 byte for an empty situation).
std::vector<int> codesOf(const std::string& stream) {
    std::vector<int> codes;
    size_t at = 0;
    while (at < stream.size()) {
        // char may be signed, and without the cast a code above 127 would come out negative.
        const int code = uint8_t(stream[at]);
        codes.push_back(code);
        // A code other than 46 and 50 counts as one byte, so an event with fields that is not
        // listed here would throw off all codes after it. The join stream 46, 46, 50, 46, 50, 56
        // is read at offsets 0, 29, 58, 67, 96 and 105.
        at += code == 46 ? 29 : code == 50 ? 9 : 1;
    }
    return codes;
}

// Data built with true describes a present user. The tests pass UserInitData(false) for the
// opposite, which setUserInitData takes as a leave.
UserInitData user(const std::string& name, int32_t faction = 0) {
    UserInitData data(true);
    data.name = name;
    data.faction_id = faction;
    return data;
}

// A game on the grid holding slot 0 only, with a recording interaction and
// two factions of which the first has a second soldier group.
struct GameUsersTest : ::testing::Test {
    GameUsersTest() {
        GameTestAccess::addMachines(game, 1);
        GameTestAccess::userInitData(game)[0].setActive(true);
        GameTestAccess::interaction(game) = &interaction;
        interaction.setRecording(true);
        for (int32_t index : {0, 1}) {
            // The faction is handed to the registry as a raw pointer and is not deleted here.
            Faction* faction = new Faction();
            faction->setIndex(index);
            faction->addSoldierGroup(0, "default");
            if (index == 0)
                faction->addSoldierGroup(3, "snipers");
            game.getRegistry().addFaction(faction);
        }
    }
    ~GameUsersTest() override {
        // Soldiers are locals of a test body and are already gone when this runs. A test that sets
        // one therefore has to see its slot emptied before it returns, either by a leave or by
        // hand.
        for (size_t id = 0; id < game.getUserCharacters().size(); ++id)
            game.setUserCharacter(int32_t(id), nullptr);
        // The interaction is declared after the grid and its game, so it is destroyed before them;
        // the game must not keep the pointer.
        GameTestAccess::interaction(game) = nullptr;
    }
    // The game runs a server on the loopback.
    void serve() { game.setNetworkHost(new TestSupport::TestServer()); }
    // The four lists are parallel and indexed by machine id, so they must have the same length at
    // any time.
    void expectListsOfLength(size_t length) {
        EXPECT_EQ(game.getUserInitData().size(), length);
        EXPECT_EQ(game.getUserCharacters().size(), length);
        EXPECT_EQ(game.getUserStats().size(), length);
        EXPECT_EQ(game.getUserMatchStats().size(), length);
    }

    TestSupport::LogCapture capture;
    // The order matters: game refers into grid, and interaction takes the address of game.
    TestSupport::GridGame grid;
    Game& game = grid.game;
    Interaction interaction{&game};
};

TEST_F(GameUsersTest, SlotsGrowToTheHighestMachineIdUpTo254) {
    // Machine id 3 needs indices 0 to 3, hence length 4. The slots skipped on the way are filled
    // with inactive users.
    game.setUserInitData(3, user("C"));
    expectListsOfLength(4);
    EXPECT_FALSE(game.getUserInitData()[1].isActive());
    EXPECT_FALSE(game.getUserInitData()[2].isActive());
    EXPECT_TRUE(game.getUserInitData()[3].isActive());
    EXPECT_EQ(game.getUserStats()[3].getOwnerId(), 3);
    EXPECT_TRUE(game.getUserStats()[3].isTrackingAchievements());
    EXPECT_FALSE(game.getUserMatchStats()[3].isTrackingAchievements());
    EXPECT_TRUE(capture.contains("Setting init data, machine id = 3"));
    EXPECT_TRUE(capture.contains("init data set done"));
    // Offline nobody is told.
    EXPECT_EQ(interaction.getGlobalStream().str(), "");

    // 255 is refused before anything grows, so the lists stay at 4. 254 is the highest id accepted
    // and brings them to 255.
    game.setUserInitData(255, user("X"));
    EXPECT_TRUE(capture.contains("WARNING: too high machine id 255"));
    expectListsOfLength(4);
    game.setUserInitData(254, user("Y"));
    expectListsOfLength(255);

    // Outside the list: a CHECK line and no user.
    EXPECT_FALSE(game.getUserInitData(300).isActive());
    EXPECT_TRUE(capture.contains("CHECK: user init data out of range, index=300"));
    EXPECT_FALSE(game.getUserInitData(-1).isActive());
}

// The fixture's factions explain the peer stream: faction 0 has two groups and gives 46, 46, 50,
// faction 1 has one and gives 46, 50, and 56 closes the stream.
TEST_F(GameUsersTest, AServerJoinIsAnnouncedAndAnsweredOnTheMachinesStream) {
    serve();
    game.setUserInitData(2, user("EAGLE"));
    const std::string global = interaction.getGlobalStream().str();
    // One code byte, four length bytes with the lowest first, then the text: 1 + 4 + 15 = 20. The
    // length is passed to std::string because the literal contains zero bytes and would otherwise
    // end at the first of them.
    EXPECT_EQ(global, std::string("\x14\x0F\0\0\0EAGLE connected", 20));
    // Per faction each group's resources, then its markers; then the
    // situation.
    EXPECT_EQ(codesOf(interaction.getPeerStream(2).str()), (std::vector<int>{46, 46, 50, 46, 50, 56}));

    // The same join again announces no leave in between.
    interaction.clearStreams();
    game.setUserInitData(2, user("EAGLE"));
    EXPECT_EQ(interaction.getGlobalStream().str(), std::string("\x14\x0F\0\0\0EAGLE connected", 20));
}

TEST_F(GameUsersTest, ALeaveDropsItemsKillsTheSoldierAndIsAnnounced) {
    serve();
    game.getMatchSettings().preserve_items_on_disconnect = false;
    game.setUserInitData(1, user("FOX"));
    Person person;
    Character soldier;
    soldier.setPerson(&person);
    // The block of the person decides which block stream receives the event of the leave, so it
    // has to be set beforehand.
    person.setWorldBlock(game.getBlockGrid().getBlock(4, 4));
    game.setUserCharacter(1, &soldier);
    // Removes the events of the join, so that the streams below hold those of the leave alone.
    interaction.clearStreams();

    game.setUserInitData(1, UserInitData(false));
    EXPECT_TRUE(capture.contains("onUserDisconnected, force die"));
    EXPECT_TRUE(soldier.isDead());
    EXPECT_EQ(game.getUserCharacters()[1], nullptr);
    const std::string block = interaction.getBlockStream(game.getBlockGrid().getBlockIndexOf(4, 4)).str();
    // ASSERT guards the index in the next line, which would be out of bounds on an empty stream.
    ASSERT_EQ(block.size(), 6u);
    EXPECT_EQ(block[0], char(55));
    EXPECT_EQ(interaction.getGlobalStream().str(), std::string("\x14\x10\0\0\0FOX disconnected", 21));
    // Person and soldier are both locals, so they are unlinked before either is destroyed.
    soldier.setPerson(nullptr);
}

TEST_F(GameUsersTest, FactionChangesAndTheirRefusals) {
    game.setUserInitData(1, user("FOX", 0));
    Person person;
    Character soldier;
    soldier.setPerson(&person);
    person.setFactionId(0);
    person.setWorldBlock(game.getBlockGrid().getBlock(4, 4));
    game.setUserCharacter(1, &soldier);

    // A living soldier of another faction dies.
    game.updateUserData(1, user("FOX", 1));
    EXPECT_TRUE(soldier.isDead());
    EXPECT_EQ(game.getUserInitData()[1].faction_id, 1);
    // A dead one only has its faction id changed.
    interaction.clearStreams();
    game.updateUserData(1, user("FOX", 0));
    EXPECT_EQ(game.getUserInitData()[1].faction_id, 0);
    // An empty block stream shows that the second change caused no further death or drop for a
    // soldier already dead.
    EXPECT_EQ(interaction.getBlockStream(game.getBlockGrid().getBlockIndexOf(4, 4)).str(), "");
    // One client faction: no change at all; a faction out of range neither.
    GameTestAccess::serverSettings(game).client_factions = {0};
    game.updateUserData(1, user("FOX", 1));
    EXPECT_EQ(game.getUserInitData()[1].faction_id, 0);
    // Lifts the restriction again, so that the next refusal can come only from faction 5 not
    // existing among the two.
    GameTestAccess::serverSettings(game).client_factions.clear();
    game.updateUserData(1, user("FOX", 5));
    EXPECT_EQ(game.getUserInitData()[1].faction_id, 0);

    game.updateUserData(7, user("FOX"));
    EXPECT_TRUE(capture.contains("WARNING: trying to update with machine id 7, last is 2"));
    // Inactive data means a leave in setUserInitData, but updateUserData only changes present
    // users and refuses it.
    game.updateUserData(1, UserInitData(false));
    EXPECT_TRUE(capture.contains("WARNING: invalid data, cancelling"));
    game.setUserCharacter(1, nullptr);
    soldier.setPerson(nullptr);
}

TEST_F(GameUsersTest, SquadTagsTakeTheColourOfTheirSquad) {
    UserInitData leader = user("A", 0);
    leader.color = Ogre::ColourValue(1.0f, 0.0f, 0.0f, 1.0f);
    game.setUserInitData(1, leader);
    game.setUserInitData(2, user("B", 0));
    game.setUserInitData(3, user("C", 1));
    // Written straight into the slot, so the leader keeps the red set above and setSquadTag has no
    // part in it.
    GameTestAccess::userInitData(game)[1].squad_tag = "abc";

    game.setSquadTag(2, "abc", true);
    // Asks for the palette colour of machine 2 and not its user colour, so it can be read after
    // the join. The blend is 0.8 of the squad's colour and 0.2 of this one: with a palette red of
    // 0.595 the result is 0.8 + 0.119 = 0.919.
    const Ogre::ColourValue own = game.getChatColour(2, false);
    const Ogre::ColourValue joined = game.getUserInitData()[2].color;
    EXPECT_FLOAT_EQ(joined.r, 0.8f + 0.2f * own.r);
    EXPECT_FLOAT_EQ(joined.g, 0.2f * own.g);
    EXPECT_FLOAT_EQ(joined.b, 0.2f * own.b);
    EXPECT_FLOAT_EQ(joined.a, 1.0f);

    // The same tag in another faction is no squad of theirs.
    game.setSquadTag(3, "abc", true);
    EXPECT_EQ(game.getUserInitData()[3].squad_tag, "abc");
    // The tag is taken, but the colour stays at its initial value with alpha 0.
    EXPECT_EQ(game.getUserInitData()[3].color, Ogre::ColourValue(1.0f, 1.0f, 1.0f, 0.0f));

    game.resetUserData(2);
    EXPECT_EQ(game.getUserInitData()[2].squad_tag, "");
    EXPECT_FALSE(game.getUserInitData()[2].hasColour());

    // Follows the reset on purpose: the tag is empty by then, so finding it still empty proves
    // that this match setting makes setSquadTag refuse.
    game.getMatchSettings().team_kills_as_score = true;
    game.setSquadTag(2, "xyz", true);
    EXPECT_EQ(game.getUserInitData()[2].squad_tag, "");
}

TEST_F(GameUsersTest, FreeSquadTagsRunFromAaToKf) {
    // The first letter is the code divided by 25 and the second the remainder, so the second runs
    // from a to y. 26 gives 1 and 1, "bb"; 255 gives 10 and 5, "kf".
    EXPECT_EQ(Game::squadTagCode(0), "aa");
    EXPECT_EQ(Game::squadTagCode(26), "bb");
    EXPECT_EQ(Game::squadTagCode(255), "kf");
    EXPECT_EQ(Game::squadTagLetter(26), "");
    // Every code once, then none: 256 users in use (more slots than a
    // server gives, made directly).
    GameTestAccess::addMachines(game, 256);
    std::vector<UserInitData>& users = GameTestAccess::userInitData(game);
    std::set<std::string> seen;
    for (size_t n = 0; n < 256; ++n) {
        // A tag is free as long as no user in use holds it. Each round therefore stores its tag in
        // an active slot, or the next call could return the same one.
        const std::string tag = game.makeFreeSquadTag();
        ASSERT_EQ(tag.size(), 2u);
        EXPECT_NE(tag[1], 'z');
        EXPECT_TRUE(seen.insert(tag).second);
        users[n].setActive(true);
        users[n].squad_tag = tag;
    }
    // With all 256 codes held the answer is an empty string and not a repeated tag.
    EXPECT_EQ(game.makeFreeSquadTag(), "");

    users[4].name = "U4";
    GameTestAccess::friendNames(game).insert("U4");
    // Friends are matched by name through the slot: 4 carries a listed name, 5 does not, and 999
    // has no slot and counts as no friend.
    EXPECT_TRUE(game.isFriendUser(4));
    EXPECT_FALSE(game.isFriendUser(5));
    EXPECT_FALSE(game.isFriendUser(999));
}

}  // namespace
