/*
 * Covers two small readers of XML content: chat hotkeys, which go into a table by index, and the
 * journal, whose entries go into the game's Journal. Both take broken or absent files without
 * throwing. For the journal it matters how a file fails: one that cannot be found leaves the
 * journal untouched, while one that is found but unusable adds no entries and still completes the
 * key "start".
 */
#include "config/ChatHotkey.h"

#include "config/JournalConfig.h"
#include "definitions/ContentTables.h"
#include "game/Game.h"
#include "progression/Journal.h"
#include "tests/support/ContentPackage.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

using TestSupport::ContentPackage;
using TestSupport::EngineRoot;
using TestSupport::LogCapture;

TEST(ChatHotkeyTest, HotkeyElements) {
    TiXmlDocument document;
    document.Parse(R"(<hotkeys>
        <hotkey index="0" text="zero" channel="squad" />
        <hotkey index="1" text="one" channel="Squad" />
        <hotkey index="2" text="two" channel="screen" />
        <hotkey index="3" text="three" channel="faction" />
        <hotkey index="4" />
        <hotkey index="-1" text="negative" />
        <hotkey text="no index" />
        <hotkey index="x" text="not a number" />
        <hotkey index="0" text="again" channel="faction" />
      </hotkeys>)");
    HotkeyTable table;
    readHotkey(document.RootElement(), table);
    struct Case {
        int32_t index;
        const char* text;
        int32_t channel;
        bool screen;
    };
    // Channel names must match exactly: "Squad" with a capital falls back to SCREEN, as does a
    // missing channel. The screen flag tells the two apart, since it is set only when the element
    // really says "screen".
    const Case cases[] = {
        {0, "zero", ChatHotkey::SQUAD, false},  {1, "one", ChatHotkey::SCREEN, false},
        {2, "two", ChatHotkey::SCREEN, true},   {3, "three", ChatHotkey::FACTION, false},
        {4, "", ChatHotkey::SCREEN, false},
    };
    // Ten elements give five entries, no: the negative index, the missing index and the one that
    // is not a number add none, and the second index 0 leaves the first text, "zero", in place.
    ASSERT_EQ(table.size(), 5u);
    for (const Case& c : cases) {
        const ChatHotkey& hotkey = table.at(c.index);
        EXPECT_EQ(hotkey.index, c.index);
        EXPECT_EQ(hotkey.text, c.text) << c.index;
        EXPECT_EQ(hotkey.channel, c.channel) << c.index;
        EXPECT_EQ(hotkey.screen, c.screen) << c.index;
    }
}

TEST(ChatHotkeyTest, MissingOrBrokenFilesAddNothing) {
    LogCapture capture;
    TestSupport::TempFolder folder;
    // The inner element is never closed, so nothing from this file may be kept, not even the
    // hotkey that came before the error. The other file parses but has the wrong root.
    folder.write("broken.xml", "<hotkeys><hotkey index=\"1\" text=\"x\"></hotkeys>");
    folder.write("other.xml", "<keys><hotkey index=\"1\" text=\"x\" /></keys>");
    HotkeyTable table;
    for (const char* name : {"", "missing.xml", "broken.xml", "other.xml"})
        loadHotkeys(name[0] ? folder.file(name) : std::string(), table);
    // A folder in place of a file must also be treated as nothing to read.
    loadHotkeys(folder.path(), table);
    EXPECT_TRUE(table.empty());
}

namespace {

// load() publishes what the test wrote and reads one journal element into this fixture's game. The
// game lives for the whole test, so results of several loads in one test would add up in the same
// journal.
struct JournalFiles : ::testing::Test {
    void load(const std::string& element) {
        package.publish();
        TiXmlDocument document;
        document.Parse(element.c_str());
        loadJournalConfig(game, document.RootElement());
    }
    Journal& journal() { return *game.getJournal(); }

    LogCapture capture;
    EngineRoot root;
    ContentPackage package{ContentTables::getSessionResourceGroup()};
    Game game{nullptr};
};

TEST_F(JournalFiles, EntriesComeFromTheNamedFileOnly) {
    package.write("journal.xml", R"(<journal text_scale="1.5">
        <entry key="start"><title value="Hello" /><text value="Read me" /><image file="a.png" /></entry>
        <entry key="other" />
        <entry key="start"><title /></entry>
      </journal>)");
    // The inline entry is not read. Counting it would give four entries instead of three.
    load(R"(<journal file="journal.xml"><entry key="ignored" /></journal>)");
    ASSERT_EQ(journal().getEntryCount(), 3);
    EXPECT_EQ(journal().getEntry(0).title, "Hello");
    EXPECT_EQ(journal().getEntry(0).text, "Read me");
    EXPECT_EQ(journal().getEntry(0).image, "a.png");
    // A missing title element gives "Untitled", while a title element without a value gives an
    // empty title, as the next entry shows. Entries with a repeated key are all kept.
    EXPECT_EQ(journal().getEntry(1).title, "Untitled");
    EXPECT_EQ(journal().getEntry(1).text, "");
    EXPECT_EQ(journal().getEntry(2).title, "");
    // Index 3 is one past the last entry; asking for it gives an empty entry instead of failing.
    EXPECT_EQ(journal().getEntry(3).title, "");
    EXPECT_FLOAT_EQ(journal().getTextScale(), 1.5f);
    // Two entries carry the key "start", but it is listed once. It comes from reading the file and
    // not from the entries, as the broken files below show.
    EXPECT_EQ(journal().getCompletedKeys(), std::vector<std::string>{"start"});
}

TEST_F(JournalFiles, WithoutAFileNothingHappens) {
    for (const char* element : {R"(<journal><entry key="start" /></journal>)", R"(<journal file="missing.xml" />)"}) {
        load(element);
        EXPECT_EQ(journal().getEntryCount(), 0) << element;
        // An empty list here means the journal was not even started, which is what separates a
        // missing file from a broken one.
        EXPECT_TRUE(journal().getCompletedKeys().empty()) << element;
    }
}

TEST_F(JournalFiles, ABrokenFileAddsNoEntriesButStartsTheJournal) {
    // The first text leaves its entry open and the second has the wrong root; neither entry may
    // get through.
    for (const char* content : {R"(<journal><entry key="a"></journal>)", R"(<entries><entry key="a" /></entries>)"}) {
        package.write("journal.xml", content);
        load(R"(<journal fileref="journal.xml" />)");
        EXPECT_EQ(journal().getEntryCount(), 0) << content;
        EXPECT_FLOAT_EQ(journal().getTextScale(), 1.0f);
        EXPECT_EQ(journal().getCompletedKeys(), std::vector<std::string>{"start"});
    }
}

}  // namespace
