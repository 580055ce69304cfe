/*
 * Checks the defaults of a chat line and the two limits of the log: how many lines it holds and
 * how long their strings may be. Lines go in through add() and are read back oldest first.
 */
#include "app/ChatLog.h"

#include <gtest/gtest.h>

namespace {

// The number becomes the text, so a test can tell which lines survived.
ChatLogEntry entry(int32_t number) {
    ChatLogEntry line;
    line.sender = "player";
    line.text = std::to_string(number);
    return line;
}

}  // namespace

TEST(ChatLog, NewEntryDefaults) {
    ChatLogEntry line;
    EXPECT_EQ("", line.sender);
    EXPECT_EQ(Ogre::ColourValue(1, 1, 1, 1), line.colour);
    EXPECT_EQ(0, line.channel);
    EXPECT_TRUE(line.from_player);
    EXPECT_EQ(-1, line.faction_id);
}

TEST(ChatLog, KeepsTheLast1024LinesOldestFirst) {
    ChatLog log;
    for (int32_t i = 1; i <= 1024; ++i)
        log.add(entry(i));
    ASSERT_EQ(1024u, log.entries().size());
    EXPECT_EQ("1", log.entries().front().text);
    log.add(entry(1025));
    ASSERT_EQ(1024u, log.entries().size());
    EXPECT_EQ("2", log.entries().front().text);
    EXPECT_EQ("1025", log.entries().back().text);
}

TEST(ChatLog, CutsOverlongTextsFromRemotePlayers) {
    ChatLog log;
    ChatLogEntry line;
    line.sender = std::string(600, 's');
    line.text = std::string(4000, 'x');
    log.add(line);
    // Sender and text share one limit, and the line is shortened rather than refused.
    EXPECT_EQ(ChatLog::MAX_TEXT_LENGTH, log.entries().back().text.size());
    EXPECT_EQ(ChatLog::MAX_TEXT_LENGTH, log.entries().back().sender.size());
}
