/*
 * Checks how a Game loads and looks up translated texts, and how lines reach its chat log. The
 * text tests write XML files into a temporary folder, register it as the session's resources, load
 * a file and read the keys back. The chat tests go through addChatLine or addCommanderMessage and
 * inspect the newest entry of a ChatLog that the fixture lends to the game. That log is borrowed
 * by pointer, so the fixture takes it back before it is destroyed. Expected warnings are read from
 * the captured log output.
 */
#include "game/Game.h"

#include "app/ChatLog.h"
#include "app/Settings.h"
#include "app/headless/VisualHudInterface.h"
#include "core/Log.h"
#include "definitions/ContentTables.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ResourceGroup.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using TestSupport::EngineRoot;
using TestSupport::LogCapture;
using TestSupport::ResourceGroup;
using TestSupport::TempFolder;

namespace {

// Members are built in the order of their declaration and destroyed in reverse. The log capture
// therefore stands before the game and sees whatever it logs while being built, and the resource
// group goes away before the folder it refers to.
class GameTextsTest : public ::testing::Test {
protected:
    GameTextsTest() {
        GameTestAccess::chatLog(game) = &chatLog;
        // A negative timer lets commander messages through; at 0 they are still held back, as the
        // last test shows.
        game.messageSuppressionTimer = -1.0f;
    }
    ~GameTextsTest() override {
        // The chat log is declared after the game and so dies first. Without this line the game
        // would be torn down holding a pointer to a destroyed log.
        GameTestAccess::chatLog(game) = nullptr;
    }

    // The files of the folder become the session's resources.
    void useSessionFolder() {
        // Callers write their files first and call this before loadTexts, because a nested file is
        // named by its bare name and not by its path.
        session = std::make_unique<ResourceGroup>(ContentTables::getSessionResourceGroup(),
                                                  std::vector<std::string>{folder.path()});
    }

    // Needs at least one entry, as back() on an empty list is undefined.
    const ChatLogEntry& lastLine() const { return chatLog.entries().back(); }

    LogCapture capture;
    EngineRoot root;
    TempFolder folder;
    std::unique_ptr<ResourceGroup> session;
    Game game{nullptr};
    ChatLog chatLog;
};

// Key "b" exists only in the nested file, so finding it proves that the file attribute was
// followed. Key "a" has a text in both files and neither replaces the other. "plain" has no text
// attribute and falls back to its key.
TEST_F(GameTextsTest, NestedFileIsReadFirstAndMarkersExpand) {
    folder.write("more_text.xml", "<translation><text key=\"b\" text=\"from more\"/>"
                                  "<text key=\"a\" text=\"first\"/></translation>");
    folder.write("misc_text.xml", "<translations>"
                                  "<translation file=\"more_text.xml\"><text key=\"a\" text=\"A%EOLB\"/>"
                                  "<text key=\"plain\"/></translation>"
                                  "</translations>");
    useSessionFolder();
    game.loadTexts(folder.file("misc_text.xml"));
    EXPECT_TRUE(capture.contains("loading texts in " + folder.file("misc_text.xml")));
    EXPECT_EQ(game.getText("b", true), "from more");
    EXPECT_EQ(game.getText("plain", true), "plain");
    std::set<std::string> variants;
    // getText picks one of the texts of a key on each call, so a single call proves little. With
    // an even pick, 64 calls would miss one of the two with a chance of 2 in 2^64. Comparing whole
    // sets also rejects a third text, such as one with %EOL left unexpanded.
    for (int i = 0; i < 64; ++i)
        variants.insert(game.getText("a", true));
    EXPECT_EQ(variants, (std::set<std::string>{"first", "A\nB"}));
}

// one.xml leads to two.xml, which names one.xml again; self.xml is the shortest such loop. Loading
// has to end with a warning and still keep the keys of every file in the loop.
TEST_F(GameTextsTest, TranslationFilesNamingEachOtherEnd) {
    folder.write("one.xml", "<translation file=\"two.xml\"><text key=\"one\" text=\"1\"/></translation>");
    folder.write("two.xml", "<translation file=\"one.xml\"><text key=\"two\" text=\"2\"/></translation>");
    folder.write("self.xml", "<translation file=\"self.xml\"><text key=\"self\" text=\"s\"/></translation>");
    useSessionFolder();
    game.loadTexts(folder.file("one.xml"));
    game.loadTexts(folder.file("self.xml"));
    EXPECT_EQ(game.getTexts().count("one"), 1);
    EXPECT_EQ(game.getTexts().count("two"), 1);
    EXPECT_EQ(game.getTexts().count("self"), 1);
    EXPECT_TRUE(capture.containsText("WARNING, translation file already read"));
}

TEST_F(GameTextsTest, MissingFilesAndKeysLeaveTheKey) {
    game.loadTexts("");
    EXPECT_TRUE(capture.contains("WARNING, loading texts but path is empty"));
    game.loadTexts(folder.file("absent.xml"));
    // A folder in place of a file has to be survived just like a path that does not exist.
    game.loadTexts(folder.path());
    EXPECT_EQ(game.getText("no such key", true), "no such key");
    EXPECT_EQ(game.getText("", true), "");
    // The switch is a free function and not part of the game, so it is turned off again right
    // after the one lookup to keep it from reaching other tests.
    setVerbose(true);
    game.getText("missing", true);
    setVerbose(false);
    EXPECT_TRUE(capture.contains("WARNING, translation not found, e.g.: <text key=\"missing\"/>"));
}

TEST_F(GameTextsTest, ChatLinesFromCommanderAndUsers) {
    // Gives slots 0 to 2. Slot 1 becomes the speaking user, and slot 2 stays inactive for the last
    // check.
    GameTestAccess::addMachines(game, 3);
    UserInitData& user = GameTestAccess::userInitData(game)[1];
    user.setActive(true);
    user.name = "Ann";
    user.faction_id = 1;

    // Machine id -1 speaks as the commander: no faction, white, and not counted as a player.
    game.addChatLine(-1, "hold the line", 1);
    EXPECT_EQ(lastLine().sender, "Commander");
    EXPECT_EQ(lastLine().text, "hold the line");
    EXPECT_FALSE(lastLine().from_player);
    EXPECT_EQ(lastLine().colour, Ogre::ColourValue::White);
    EXPECT_EQ(lastLine().faction_id, -1);
    EXPECT_EQ(lastLine().channel, 1);

    // The control bytes 0x01, tab and 0x7f are dropped, while the line break stays.
    game.addChatLine(1, "hi\x01\tthere\nall\x7f", 0);
    EXPECT_EQ(lastLine().sender, "Ann");
    EXPECT_EQ(lastLine().text, "hithere\nall");
    EXPECT_TRUE(lastLine().from_player);
    EXPECT_EQ(lastLine().colour, Ogre::ColourValue(0.0f, 0.85f, 0.68f));
    EXPECT_EQ(lastLine().faction_id, 1);

    game.addChatLine(1, std::string(5000, 'x'), 0);
    EXPECT_EQ(lastLine().text.size(), ChatLog::MAX_TEXT_LENGTH);
    // The cap never splits a character of several bytes.
    const std::string almost(ChatLog::MAX_TEXT_LENGTH - 1, 'x');
    // The two-byte character would start at the last allowed byte and end one past it, so it is
    // dropped whole and the text stays one byte short of the cap.
    game.addChatLine(1, almost + "\xc3\xa9" + "yz", 0);
    EXPECT_EQ(lastLine().text, almost);
    // Two bytes fewer in front leave room for exactly three, so the three-byte character fits and
    // only "yz" is cut.
    game.addChatLine(1, almost.substr(2) + "\xe2\x82\xac" + "yz", 0);
    EXPECT_EQ(lastLine().text, almost.substr(2) + "\xe2\x82\xac");

    // An inactive machine adds nothing.
    const size_t lines = chatLog.entries().size();
    game.addChatLine(2, "ghost", 0);
    EXPECT_EQ(chatLog.entries().size(), lines);
}

TEST_F(GameTextsTest, ChatColourFromUserOrPalette) {
    GameTestAccess::addMachines(game, 14);
    UserInitData& chosen = GameTestAccess::userInitData(game)[2];
    chosen.setActive(true);
    chosen.color = Ogre::ColourValue(0.1f, 0.2f, 0.3f, 0.5f);
    struct Case {
        int32_t machineId;
        bool useUserColour;
        Ogre::ColourValue colour;
    };
    // The palette repeats after 12 entries: 13 gives the colour that machine 1 has in the chat
    // test above, and -12 gives that of 0. 23 lies beyond the 14 slots and still gets a palette
    // colour. -1 has a grey of its own instead of sharing the entry of 23. Slot 0 asks for a user
    // colour but has none, so it falls back to the palette.
    const Case cases[] = {
        {13, false, Ogre::ColourValue(0.0f, 0.85f, 0.68f)},
        {0, true, Ogre::ColourValue(0.68f, 0.85f, 0.0f)},
        {2, true, Ogre::ColourValue(0.1f, 0.2f, 0.3f, 0.5f)},
        {2, false, Ogre::ColourValue(0.595f, 0.476f, 0.0f)},
        {-1, true, Ogre::ColourValue(0.1275f, 0.1275f, 0.1275f)},
        {-12, false, Ogre::ColourValue(0.68f, 0.85f, 0.0f)},
        {23, true, Ogre::ColourValue(0.85f, 0.0f, 0.85f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machineId);
        EXPECT_EQ(game.getChatColour(c.machineId, c.useUserColour), c.colour);
    }
}

TEST_F(GameTextsTest, CommanderMessagesReachTheChatUnlessFiltered) {
    GameTestAccess::addMachines(game, 1);
    const size_t start = chatLog.entries().size();
    game.addCommanderMessage("", Ogre::ColourValue::Black, -1.0f, 1.0f);
    EXPECT_EQ(chatLog.entries().size(), start);

    // Weakness 0 passes any non-negative threshold.
    game.getSettings()->setCommanderNotifications(0.0f);
    // The last argument is the strength, and weakness is what it lacks to 1: 1.0 gives 0, which
    // passes a setting of 0, while the 0.5 used below gives 0.5 and is filtered out.
    game.addCommanderMessage("strong", Ogre::ColourValue::Black, -1.0f, 1.0f);
    ASSERT_EQ(chatLog.entries().size(), start + 1);
    EXPECT_EQ(lastLine().sender, "Commander");
    EXPECT_EQ(lastLine().channel, 1);

    // Too weak for the setting.
    game.addCommanderMessage("weak", Ogre::ColourValue::Black, -1.0f, 0.5f);
    EXPECT_EQ(chatLog.entries().size(), start + 1);

    // Held back while the suppression timer runs.
    game.getSettings()->setCommanderNotifications(1.0f);
    // The setting was just opened fully, so the timer alone can hold this message back.
    game.messageSuppressionTimer = 0.0f;
    game.addCommanderMessage("later", Ogre::ColourValue::Black, -1.0f, 1.0f);
    EXPECT_EQ(chatLog.entries().size(), start + 1);
}

}  // namespace
