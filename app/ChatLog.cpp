/*
 * Appends a copy of each chat line, dropping the oldest at the limit, then cuts the copy's sender
 * and text.
 */
#include "app/ChatLog.h"

void ChatLog::add(const ChatLogEntry& entry) {
    while (mEntries.size() >= MAX_ENTRIES)
        mEntries.pop_front();
    mEntries.push_back(entry);
    ChatLogEntry& added = mEntries.back();
    if (added.sender.size() > MAX_TEXT_LENGTH)
        added.sender.resize(MAX_TEXT_LENGTH);
    if (added.text.size() > MAX_TEXT_LENGTH)
        added.text.resize(MAX_TEXT_LENGTH);
}
