/*
 * Keeps one shared set of the paths being read and turns failed parses into empty documents. A
 * guard adds its path when built and removes it when destroyed, so the set mirrors the nesting of
 * reads in progress. Both loading functions end in checkParsed, which logs the parser's error and
 * clears the document.
 */
#include "config/ContentFiles.h"

#include "core/Log.h"
#include "core/XmlUtil.h"

#include <tinyxml.h>

#include <set>

namespace {

std::set<std::string>& filesBeingRead() {
    static std::set<std::string> paths;
    return paths;
}

bool checkParsed(TiXmlDocument& document, bool loaded, const std::string& name) {
    if (loaded && !document.Error())
        return true;
    if (document.Error()) {
        log("ERROR, " + name + ": " + document.ErrorDesc() + ", row " + std::to_string(document.ErrorRow()) +
            ", column " + std::to_string(document.ErrorCol()));
    }
    // A failed parse can leave the elements before the error in place; clearing keeps a caller
    // from finding a root among them.
    document.Clear();
    return false;
}

}  // namespace

ContentFileGuard::ContentFileGuard(const std::string& path) : mPath(path) {
    // Paths are compared as text, so two spellings of one file count as two files.
    if (!filesBeingRead().insert(path).second) {
        log("CHECK: file include cycle at " + path);
        fatalError();
    }
}

ContentFileGuard::~ContentFileGuard() { filesBeingRead().erase(mPath); }

bool ContentFileGuard::isBeingRead(const std::string& path) { return filesBeingRead().count(path) != 0; }

bool loadContentDocument(TiXmlDocument& document, const std::string& path) {
    const bool loaded = loadDocument(document, path);
    return checkParsed(document, loaded, path);
}

bool parseContentText(TiXmlDocument& document, std::string_view text, const std::string& name) {
    document.Clear();
    const bool parsed = parseDocument(document, text, name);
    return checkParsed(document, parsed, name);
}
