#include "progression/Journal.h"

#include "core/Log.h"

#include <tinyxml.h>

#include <algorithm>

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
