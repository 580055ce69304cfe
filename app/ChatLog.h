#pragma once

#include <OgreColourValue.h>

#include <cstdint>
#include <deque>
#include <string>

struct ChatLogEntry {
    // The player's name, "Commander", or empty for the line that opens a game.
    std::string sender;
    std::string text;
    Ogre::ColourValue colour = Ogre::ColourValue::White;
    // 0 everyone, 1 faction, 2 squad.
    int32_t channel = 0;
    bool from_player = true;
    // -1 when the line has no player.
    int32_t faction_id = -1;
};

// The most recent chat lines of a game, oldest first.
class ChatLog {
public:
    static constexpr size_t MAX_ENTRIES = 1024;
    // Chat comes from remote players: a longer text is cut to this many bytes.
    static constexpr size_t MAX_TEXT_LENGTH = 512;

    ChatLog() = default;
    virtual ~ChatLog() = default;

    void add(const ChatLogEntry& entry);
    const std::deque<ChatLogEntry>& entries() const { return mEntries; }

private:
    std::deque<ChatLogEntry> mEntries;
};
