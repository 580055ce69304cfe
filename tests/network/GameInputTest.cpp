#include "network/GameInput.h"

#include "app/UserInitData.h"
#include "core/BinaryStream.h"
#include "game/Game.h"
#include "network/ActionRate.h"
#include "network/ChatRate.h"
#include "network/Interaction.h"
#include "progression/ProfileManager.h"
#include "tests/support/Bytes.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TestSupport::bytes;

double gameInputNow = 0.0;
double gameInputClock() { return gameInputNow; }

// Answers every credential check with one result.
class FixedCredentials : public ProfileManager {
public:
    int32_t checkCredentials(const std::string&, const std::string&, const std::string&) const override {
        return result;
    }
    int32_t result = 3;
};

// An offline game on the grid with a recording interaction and machines 0
// to 2, machine 2 in use; a client's input recorder beside it.
struct GameInputTest : ::testing::Test {
    GameInputTest() {
        GameTestAccess::addMachines(game, 3);
        GameTestAccess::userInitData(game)[2].setActive(true);
        GameTestAccess::userInitData(game)[2].name = "TWO";
        GameTestAccess::interaction(game) = &interaction;
        interaction.setRecording(true);
        delete GameTestAccess::profileManager(game);
        GameTestAccess::profileManager(game) = credentials;
        credentials->setGame(&game);
        client.setApplying(false);
        client.setRecording(true);
    }
    ~GameInputTest() override { GameTestAccess::interaction(game) = nullptr; }

    // Replays what the client recorded as machine sender's input.
    std::map<int32_t, int32_t> replay(int32_t sender) {
        std::istringstream in(client.getStream().str());
        client.clearStream();
        std::map<int32_t, int32_t> drops;
        server.setGame(&game);
        server.replay(in, sender, drops);
        return drops;
    }
    std::string global() { return interaction.getGlobalStream().str(); }
    static UserInitData eagle() {
        UserInitData user(true);
        user.name = "EAGLE";
        return user;
    }

    TestSupport::LogCapture capture;
    TestSupport::GridGame grid;
    Game& game = grid.game;
    Interaction interaction{&game};
    FixedCredentials* credentials = new FixedCredentials();
    GameInput client;
    GameInput server;
};

TEST_F(GameInputTest, JoinRecordsItsFieldsInOrder) {
    client.join(1, eagle(), 118, false);
    const std::string event = client.getStream().str();
    ASSERT_EQ(event.size(), 55u);
    EXPECT_EQ(event.substr(0, 23), bytes({0, 1, 0, 0, 0, 0, 5, 0, 0, 0, 'E', 'A', 'G', 'L', 'E', 0, 0, 0, 0, 0x76,
                                          0, 0, 0}));
    // A client only records: nothing was applied.
    EXPECT_EQ(game.getUserInitData().size(), 3u);
}

TEST_F(GameInputTest, JoinAcceptedOrRefusedByVersionAndCredentials) {
    struct Case {
        int32_t result;
        std::string digest;
        int32_t reason;
    };
    const Case cases[] = {{0, "d", 6}, {-1, "", 11}, {-2, "d", 12}, {-1, "d", 5}, {-3, "d", 9}};
    for (const Case& c : cases) {
        capture.clear();
        credentials->result = c.result;
        UserInitData user = eagle();
        user.digest = c.digest;
        client.join(1, user, 118, false);
        client.chat(1, nullptr, "after", 0, false);
        interaction.clearStreams();
        EXPECT_EQ(replay(1), (std::map<int32_t, int32_t>{{1, c.reason}})) << c.result;
        EXPECT_TRUE(capture.contains("Client not accepted, authentication error " + std::to_string(c.result)));
        // The replay went on with the chat.
        EXPECT_EQ(global().substr(0, 1), bytes({22})) << c.result;
        EXPECT_FALSE(game.getUserInitData()[1].isActive());
    }

    // A version mismatch drops the machine and reads no further.
    capture.clear();
    client.join(1, eagle(), 117, false);
    client.chat(1, nullptr, "after", 0, false);
    interaction.clearStreams();
    EXPECT_EQ(replay(1), (std::map<int32_t, int32_t>{{1, 1}}));
    EXPECT_TRUE(capture.contains("Client not accepted, version mismatch, 117"));
    EXPECT_EQ(global(), "");

    credentials->result = 3;
    UserInitData user = eagle();
    user.name = "EA\nGLE";
    client.join(1, user, 118, false);
    EXPECT_TRUE(replay(1).empty());
    EXPECT_TRUE(capture.contains("Client accepted"));
    ASSERT_TRUE(game.getUserInitData()[1].isActive());
    // Stored as one line.
    EXPECT_EQ(game.getUserInitData()[1].name, "EA GLE");
}

TEST_F(GameInputTest, OnlyTheSendersEventsOfKnownCodesApply) {
    client.chat(1, nullptr, "not mine", 0, false);
    client.chat(2, nullptr, "mine", 0, false);
    client.getStream() << char(0xFF);
    client.chat(2, nullptr, "again", 0, false);
    client.getStream() << char(10);
    client.chat(2, nullptr, "never", 0, false);
    EXPECT_TRUE(replay(2).empty());
    EXPECT_TRUE(capture.contains("WARNING, invalid game input of machine 2"));
    std::istringstream in(global());
    std::string texts;
    for (int i = 0; i < 2; ++i) {
        int32_t code = 0;
        int32_t id = 0;
        std::string text;
        readUInt8(in, code, false);
        readInt32(in, id, false);
        readInt32(in, id, false);
        readString(in, text, false);
        readInt32(in, id, false);
        texts += text + ";";
    }
    EXPECT_EQ(texts, "mine;again;");
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
}

TEST_F(GameInputTest, SlashChatGoesOnlyToTheMetagameAndACutEventIsNotApplied) {
    client.chat(2, nullptr, "/kick", 0, false);
    client.chat(2, nullptr, "", 1, false);
    replay(2);
    // Only the empty text became chat.
    EXPECT_EQ(global(), bytes({22, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0}));

    interaction.clearStreams();
    client.chat(2, nullptr, "cut", 0, false);
    std::string cut = client.getStream().str();
    client.clearStream();
    client.getStream() << cut.substr(0, cut.size() - 1);
    replay(2);
    EXPECT_EQ(global(), "");
}

TEST_F(GameInputTest, RequestsAnswerOnTheMachinesStreamAndNothingForMachineZero) {
    for (int32_t machine : {0, 2}) {
        client.requestServerSettings(machine, false);
        client.requestUserStats(machine, true, false);
        client.requestObjectUpdate(machine, false);
        replay(machine);
    }
    EXPECT_EQ(interaction.getPeerStream(0).str(), "");
    const std::string answers = interaction.getPeerStream(2).str();
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers[0], char(44));
    // Settings, then the statistics (the record's full form) with the flag
    // last.
    EXPECT_NE(answers.find(char(45), 1), std::string::npos);
    EXPECT_EQ(answers.back(), char(1));

    // The machine 0 requests left the stream untouched.
    client.requestServerSettings(0, false);
    client.requestUserStats(0, false, false);
    client.requestObjectUpdate(0, false);
    EXPECT_EQ(client.getStream().str(), "");
}

TEST_F(GameInputTest, PlayerDataOfAnUnknownMachineChangesNothing) {
    UserInitData user(true);
    user.faction_id = 1;
    user.color = Ogre::ColourValue(0.5f, 0.5f, 0.5f, 1.0f);
    client.updateUserData(7, user, false);
    replay(7);
    client.updateUserData(2, user, false);
    replay(2);
    EXPECT_EQ(game.getUserInitData()[2].color, user.color);
    EXPECT_EQ(game.getUserInitData().size(), 3u);

    // A tag that is not one to three letters is ignored; the match setting
    // of team kills keeps tags away as well.
    client.setSquadTag(2, "abcd", false);
    replay(2);
    EXPECT_EQ(game.getUserInitData()[2].squad_tag, "");
    client.setSquadTag(2, "abc", false);
    replay(2);
    EXPECT_EQ(game.getUserInitData()[2].squad_tag, "abc");
}

// What follows the type of a message 4: the string's length, then its bytes.
TEST_F(GameInputTest, AMessagesStringIsReplayedOnlyWhole) {
    client.chat(2, nullptr, "one", 0, false);
    client.chat(2, nullptr, "two", 0, false);
    const std::string events = client.getStream().str();
    client.clearStream();
    client.chat(2, nullptr, "three", 0, false);
    const std::string after = client.getStream().str();
    client.clearStream();
    std::ostringstream whole;
    writeString(whole, events, true);
    std::ostringstream declaredLonger;
    writeInt32(declaredLonger, int32_t(events.size()) + 1);
    struct Case {
        const char* name;
        std::string message;
        size_t chats;
    };
    const Case cases[] = {
        {"the rest of the message", whole.str(), 2},
        {"an event after the string", whole.str() + after, 2},
        {"cut short", declaredLonger.str() + events, 0},
        {"empty", bytes({0, 0, 0, 0}) + events, 0},
    };
    server.setGame(&game);
    for (const Case& c : cases) {
        interaction.clearStreams();
        std::istringstream message(c.message);
        std::map<int32_t, int32_t> drops;
        server.replayMessage(message, 2, drops);
        size_t chats = 0;
        for (const char* text : {"one", "two", "three"})
            chats += global().find(text) != std::string::npos ? 1 : 0;
        EXPECT_EQ(chats, c.chats) << c.name;
    }
}

TEST_F(GameInputTest, AStreamIsCutAfterTheMostEventsOneMessageMayHold) {
    client.chat(2, nullptr, "x", 0, false);
    replay(2);
    const size_t chatBytes = global().size();
    ASSERT_GT(chatBytes, 0u);
    interaction.clearStreams();
    // Filler codes count as events.
    client.getStream() << std::string(10, char(0xFF));
    for (int32_t i = 0; i < GameInput::MAX_REPLAYED_EVENTS; ++i)
        client.chat(2, nullptr, "x", 0, false);
    replay(2);
    EXPECT_EQ(global().size(), chatBytes * size_t(GameInput::MAX_REPLAYED_EVENTS - 10));
    EXPECT_TRUE(capture.contains("WARNING, game input of machine 2 holds more than 256 events, the rest is skipped"));
}

// On a server: one player's flood of chat lines reaches the others only as
// far as his rate; the next player's lines all do, and metagame commands
// are not counted.
TEST_F(GameInputTest, AServersChatRateHoldsBackOnlyTheFloodingPlayer) {
    Network::ChatRate rate;
    server.setGame(&game);
    auto replayWithRate = [&](int32_t sender) {
        std::istringstream in(client.getStream().str());
        client.clearStream();
        std::map<int32_t, int32_t> drops;
        server.replay(in, sender, drops, &rate);
    };
    auto linesSent = [&](const std::string& mark) {
        size_t count = 0;
        for (size_t at = global().find(mark); at != std::string::npos; at = global().find(mark, at + 1))
            ++count;
        return count;
    };
    for (int i = 0; i < 3; ++i)
        client.chat(2, nullptr, "/command", 0, false);
    for (int i = 0; i < 40; ++i)
        client.chat(2, nullptr, "flood", 0, false);
    replayWithRate(2);
    EXPECT_EQ(linesSent("flood"), size_t(Network::ChatRate::BURST_LINES));
    EXPECT_TRUE(capture.contains("WARNING, chat of machine 2 over its rate, its lines are dropped for a second"));
    for (int i = 0; i < 3; ++i)
        client.chat(1, nullptr, "calm", 0, false);
    replayWithRate(1);
    EXPECT_EQ(linesSent("calm"), 3u);
    EXPECT_EQ(linesSent("flood"), size_t(Network::ChatRate::BURST_LINES));
}

// On a server: a player's joins and changes of his record are held to their
// rates, whatever else his input holds; another machine's events are
// neither applied nor counted.
TEST_F(GameInputTest, AServersActionRateHoldsAPlayersJoinsAndRecordChangesOverIt) {
    gameInputNow = 50.0;
    Network::ActionRate rate(gameInputClock);
    server.setGame(&game);
    for (int i = 0; i < 10; ++i) {
        client.join(2, eagle(), 118, false);
        client.resetUserData(2, false);
        client.setSquadTag(2, "ab", false);
        client.chat(2, nullptr, "calm", 0, false);
        client.join(1, eagle(), 118, false);
    }
    std::istringstream in(client.getStream().str());
    client.clearStream();
    std::map<int32_t, int32_t> drops;
    server.replay(in, 2, drops, nullptr, &rate);
    size_t accepted = 0;
    for (const std::string& line : capture.lines())
        accepted += line == "Client accepted" ? 1 : 0;
    EXPECT_EQ(accepted, size_t(Network::ActionRate::JOIN_LIMIT.burst));
    size_t chat = 0;
    for (size_t at = global().find("calm"); at != std::string::npos; at = global().find("calm", at + 1))
        ++chat;
    EXPECT_EQ(chat, 10u);
    // Eight joins over the rate: the newest is held, with the reset and the
    // tag behind it; the seven it replaced are dropped, in one line once
    // their second is over.
    std::vector<std::string> reports;
    gameInputNow = 51.0;
    rate.reportEnded(reports);
    EXPECT_EQ(reports, (std::vector<std::string>{"WARNING, 7 game input events of machine 2 over its rate dropped"}));
    // Once his joins allow it, the held join gets him in.
    gameInputNow = 56.0;
    server.applyHeldRecordChanges(rate, nullptr, drops);
    accepted = 0;
    for (const std::string& line : capture.lines())
        accepted += line == "Client accepted" ? 1 : 0;
    EXPECT_EQ(accepted, size_t(Network::ActionRate::JOIN_LIMIT.burst) + 1);
    EXPECT_TRUE(drops.empty());
}

// A player's record changes over the rate are not lost: the newest of each
// kind waits and is applied, in order, once the rate lets it through, so
// that the player ends in what he chose last (here his colour; the faction
// travels in the same event).
TEST_F(GameInputTest, RecordChangesOverTheRateWaitAndThePlayerEndsInHisLastChoice) {
    struct Case {
        const char* name;
        int colours;
        double apart;
    };
    for (const Case& c : {Case{"five colours, then the faction, 0.3 s apart", 5, 0.3},
                          Case{"ten colours, then the faction, 0.1 s apart", 10, 0.1}}) {
        gameInputNow = 200.0;
        Network::ActionRate rate(gameInputClock);
        server.setGame(&game);
        auto click = [&](int32_t faction, float red) {
            UserInitData user = game.getUserInitData(2);
            user.faction_id = faction;
            user.color = Ogre::ColourValue(red, 0.5f, 0.5f);
            client.updateUserData(2, user, false);
            std::istringstream in(client.getStream().str());
            client.clearStream();
            std::map<int32_t, int32_t> drops;
            server.replay(in, 2, drops, nullptr, &rate);
            server.applyHeldRecordChanges(rate, nullptr, drops);
        };
        for (int i = 0; i < c.colours; ++i) {
            click(0, 0.1f * float(i));
            gameInputNow += c.apart;
        }
        click(1, 0.9f);
        // The burst took the first four.
        EXPECT_FLOAT_EQ(game.getUserInitData(2).color.r, 0.3f) << c.name;
        // Each step gives the rate its chance; within six seconds it has.
        for (int step = 0; step < 6 * 60; ++step) {
            gameInputNow += 1.0 / 60.0;
            std::map<int32_t, int32_t> drops;
            server.applyHeldRecordChanges(rate, nullptr, drops);
        }
        EXPECT_FLOAT_EQ(game.getUserInitData(2).color.r, 0.9f) << c.name;
    }
}

}  // namespace
