#pragma once

#include "core/Log.h"

#include <string>
#include <string_view>

#include <tinyxml.h>

// Held while a content file is read. Files that name one another would be
// read without end: entering a file that is already being read logs
// "CHECK: file include cycle at " + path and stops through fatalError.
// Content is read on the main thread only.
class ContentFileGuard {
public:
    explicit ContentFileGuard(const std::string& path);
    ~ContentFileGuard();
    ContentFileGuard(const ContentFileGuard&) = delete;
    ContentFileGuard& operator=(const ContentFileGuard&) = delete;

    // For readers that must not stop (content changed while a match runs):
    // whether entering the path would close a cycle.
    static bool isBeingRead(const std::string& path);

private:
    std::string mPath;
};

// A content document that does not parse counts as absent, never half-read:
// the parser's error, row and column are logged and the document is left
// empty. False when the file is missing or broken.
bool loadContentDocument(TiXmlDocument& document, const std::string& path);
// The same for a text; the name says where the text came from in the log.
bool parseContentText(TiXmlDocument& document, std::string_view text, const std::string& name);

// Content files hold either a list element of entries or one entry at the
// top. Reads every entry of the first list, or else the top entry; false
// when the document has neither.
template <typename Read>
bool readListOrEntry(const TiXmlDocument& document, const char* listName, const char* entryName, Read read) {
    if (const TiXmlElement* list = document.FirstChildElement(listName)) {
        for (const TiXmlElement* entry = list->FirstChildElement(entryName); entry;
             entry = entry->NextSiblingElement(entryName)) {
            read(entry);
        }
        return true;
    }
    if (const TiXmlElement* entry = document.FirstChildElement(entryName)) {
        read(entry);
        return true;
    }
    return false;
}

// Reads a content file of entries (readListOrEntry) while holding its include
// guard. A file without either root, also one that is missing or does not
// parse, logs the check line and stops through fatalError.
template <typename Read>
void readContentFile(const std::string& path, const char* listName, const char* entryName,
                     const std::string& checkLine, Read read) {
    ContentFileGuard guard(path);
    TiXmlDocument document;
    loadContentDocument(document, path);
    if (!readListOrEntry(document, listName, entryName, read)) {
        log(checkLine);
        fatalError();
    }
}

// An element that names a content file may amend what that file read. Only a
// record the file itself created, redefined or amended is amended, never one
// read before it; a file that touched none leaves the record of the file that
// named it as it was.
template <typename Record>
class LastTouchedRecord {
public:
    void touch(Record* record) { mRecord = record; }

    // Reads a named file; the last record that reading touched, or nullptr.
    template <typename Read>
    Record* readFile(Read read) {
        Record* before = mRecord;
        mRecord = nullptr;
        read();
        Record* touched = mRecord;
        if (!touched)
            mRecord = before;
        return touched;
    }

private:
    Record* mRecord = nullptr;
};
