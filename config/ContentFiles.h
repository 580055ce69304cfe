#pragma once

#include <string>

class TiXmlDocument;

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

private:
    std::string mPath;
};

// A content document that does not parse counts as absent, never half-read:
// the parser's error, row and column are logged and the document is left
// empty. False when the file is missing or broken.
bool loadContentDocument(TiXmlDocument& document, const std::string& path);
// The same for a text; the name says where the text came from in the log.
bool parseContentText(TiXmlDocument& document, const std::string& text, const std::string& name);
