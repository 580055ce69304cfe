/*
 * Loads and saves the summary profile, an XML document holding the game version, the summary stats
 * and the completed journal entries, and deletes stored user profiles. Reading and writing use the
 * same path and do nothing without summaryStats. Clearing picks files by their extension and lets
 * pending writes finish first.
 */
#include "game/Game.h"

#include "app/AppData.h"
#include "app/Application.h"
#include "core/Arguments.h"
#include "core/FileUtil.h"
#include "core/Log.h"
#include "core/XmlUtil.h"
#include "progression/Journal.h"
#include "progression/ProfileManager.h"
#include "progression/UserStats.h"

#include <tinyxml.h>

#include <cctype>
#include <dirent.h>
#include <sys/stat.h>

namespace {
// The size is compared first, because the subtraction is unsigned and would wrap around for a text
// shorter than the ending.
bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

bool isStoredProfileName(std::string name) {
    // Lowers the case of the by-value copy, so upper-case extensions match too, provided the two
    // constants are lower case. The cast is needed because tolower is undefined for negative char
    // values other than EOF.
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return endsWith(name, ProfileManager::PROFILE_EXTENSION) || endsWith(name, ProfileManager::PERSON_EXTENSION);
}
}  // namespace

// Without application data the result is the bare file name, which is then relative to the working
// directory.
std::string Game::getSummaryProfilePath() const {
    AppData* data = application() ? application()->appData() : nullptr;
    return (data ? data->baseFolder() : std::string()) + ProfileManager::SUMMARY_PROFILE_FILE;
}

// A document that cannot be loaded or has no profile element leaves the stats and the journal as
// they are.
void Game::readSummaryProfile() {
    if (!summaryStats)
        return;
    TiXmlDocument document;
    if (!loadDocument(document, getSummaryProfilePath()))
        return;
    const TiXmlElement* profile = document.FirstChildElement("profile");
    if (!profile)
        return;
    int32_t version = 0;
    readIntAttribute(profile, "game_version", version);
    if (const TiXmlElement* stats = profile->FirstChildElement("stats"))
        summaryStats->readXml(stats, version);
    // The journal starts empty once: the word is used up by this read.
    if (application() && application()->hasArgument("clear_journal")) {
        // The stats have been read by now; only the journal is skipped. The next
        // writeSummaryProfile stores the journal as it then stands in place of the saved one.
        removeArgument(application()->arguments(), "clear_journal");
        return;
    }
    const TiXmlElement* journalElement = profile->FirstChildElement("journal");
    if (journalElement && journal)
        journal->readCompleted(journalElement);
}

void Game::writeSummaryProfile() {
    if (!summaryStats)
        return;
    TiXmlDocument document;
    // LinkEndChild passes ownership to the parent, so the document frees the whole tree when it
    // goes out of scope.
    TiXmlElement* profile = new TiXmlElement("profile");
    document.LinkEndChild(profile);
    profile->SetAttribute("game_version", ContentTables::getGameVersion());
    TiXmlElement* stats = new TiXmlElement("stats");
    profile->LinkEndChild(stats);
    summaryStats->writeXml(stats);
    if (journal) {
        TiXmlElement* journalElement = new TiXmlElement("journal");
        profile->LinkEndChild(journalElement);
        journal->writeCompleted(journalElement);
    }
    const std::string path = getSummaryProfilePath();
    // A failed save is only logged; the stats stay in memory and the caller is not told.
    if (!saveDocumentReplacing(document, path))
        log("WARNING, could not write " + path);
}

void Game::clearUserProfiles() {
    AppData* data = application() ? application()->appData() : nullptr;
    if (!data)
        return;
    // File names are appended to this directly, so it has to end with a separator.
    const std::string folder = data->profilesFolder();
    logVerbose("clear user profiles, path=" + folder);
    // A leave's save still on its way would write its file back.
    profileManager->flushWrites();
    DIR* directory = opendir(folder.c_str());
    if (!directory)
        return;
    while (const dirent* entry = readdir(directory)) {
        // Some file systems do not fill in the type and report DT_UNKNOWN. Such entries pass here
        // and are settled by the lstat below.
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
            continue;
        const std::string name = entry->d_name;
        if (!isStoredProfileName(name))
            continue;
        // Never through a link: only the profile files themselves go.
        const std::string path = folder + name;
        struct stat status;
        // lstat describes a symbolic link itself where stat would follow it, so a link is not a
        // regular file here and is skipped.
        if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        removeFile(path);
    }
    closedir(directory);
}
