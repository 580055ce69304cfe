#include "progression/Journal.h"

#include "core/Log.h"

#include <tinyxml.h>

#include <algorithm>

void Journal::addEntry(const std::string& key, const JournalEntry& entry) {
    mPending[key].push_back(int32_t(mEntries.size()));
    mEntries.push_back(entry);
}

const JournalEntry& Journal::getEntry(int32_t position) const {
    static const JournalEntry EMPTY;
    if (position < 0 || position >= getEntryCount())
        return EMPTY;
    return mEntries[size_t(position)];
}

void Journal::start() { completeKey("start"); }

void Journal::completeKey(const std::string& key) {
    if (std::find(mCompletedKeys.begin(), mCompletedKeys.end(), key) == mCompletedKeys.end())
        mCompletedKeys.push_back(key);
}

void Journal::readCompleted(const TiXmlElement* element) {
    if (!element)
        return;
    for (const TiXmlElement* entry = element->FirstChildElement("completed_entry"); entry;
         entry = entry->NextSiblingElement("completed_entry")) {
        const char* key = entry->Attribute("key");
        const std::string text = key ? key : "";
        logVerbose("Journal, read, complete key=" + text);
        completeKey(text);
    }
}

void Journal::writeCompleted(TiXmlElement* element) const {
    for (const std::string& key : mCompletedKeys) {
        TiXmlElement* entry = new TiXmlElement("completed_entry");
        entry->SetAttribute("key", key.c_str());
        element->LinkEndChild(entry);
    }
}
