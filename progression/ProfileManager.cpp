/*
 * Saves, loads and checks player profiles kept as XML files named by a hash of the player's name.
 * A save builds both documents once, writes them directly or through the writer, and with a
 * profile service queues the same content for upload. Loads ask the writer first, so a document
 * not yet on disk counts as the file's content. Because two names can share a hash, loadProfile
 * and checkCredentials use one lookup that compares the stored username. The upload client is
 * created, pumped during a wait and destroyed here. Without a game there is no profiles folder, so
 * nothing is found or saved.
 */
#include "progression/ProfileManager.h"

#include "app/AppData.h"
#include "app/Application.h"
#include "app/ServerSettings.h"
#include "app/ShellHelpers.h"
#include "app/TextHash.h"
#include "app/UserInitData.h"
#include "core/FileUtil.h"
#include "core/Log.h"
#include "core/StringUtil.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "game/facets/GameServices.h"
#include "progression/ProfileWriter.h"
#include "progression/UserStats.h"
#include "soldiers/Person.h"

#include <tinyxml.h>

#include <algorithm>
#include <chrono>

namespace {

const float PROFILE_SERVER_PUMP_SECONDS = 0.016f;

// Credentials are compared in a time that does not tell how much of them
// matched.
bool sameCredential(const std::string& stored, const std::string& given) {
    // A difference in size is noted here and no later step can clear it, since the loop only sets
    // bits. It matters when the longer text ends in zero bytes: "a" and "a" plus a zero byte give
    // no differing byte, and only this 1 tells them apart.
    unsigned char difference = stored.size() == given.size() ? 0 : 1;
    const size_t length = std::max(stored.size(), given.size());
    // Runs over the longer text without an early exit, with 0 standing in past the shorter end.
    // For "ab" and "abc" the last step is 0 ^ 0x63, so the result is not 0.
    for (size_t i = 0; i < length; ++i) {
        const unsigned char a = i < stored.size() ? static_cast<unsigned char>(stored[i]) : 0;
        const unsigned char b = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        difference |= static_cast<unsigned char>(a ^ b);
    }
    return difference == 0;
}

std::string colourText(const Ogre::ColourValue& colour) {
    return floatText(colour.r) + " " + floatText(colour.g) + " " + floatText(colour.b) + " " + floatText(colour.a);
}

std::string compactText(const TiXmlDocument& document) {
    TiXmlPrinter printer;
    // Stream printing leaves out indentation and line breaks, which keeps the uploaded text short.
    printer.SetStreamPrinting();
    document.Accept(&printer);
    return std::string(printer.CStr(), printer.Size());
}

// A document of our own waiting to be written is read as the file will be.
bool readWaiting(const ProfileWriter& writer, const std::string& path, TiXmlDocument& document) {
    // The shared pointer keeps the waiting document alive while it is copied, even if the writer
    // lets go of it meanwhile.
    std::shared_ptr<const TiXmlDocument> waiting = writer.waiting(path);
    if (!waiting)
        return false;
    document = *waiting;
    return true;
}

}  // namespace

ProfileManager::ProfileManager() : mWriter(std::make_unique<ProfileWriter>()) {}

// The client goes first, and its worker is joined, while the manager that its tasks name as
// listener still exists.
ProfileManager::~ProfileManager() { destroyProfileServer(); }

std::string ProfileManager::getProfilesFolder() const {
    // A missing link anywhere in the chain gives an empty folder, which the saves and loads of a
    // player take as having no storage.
    const Application* app = mGame ? mGame->application() : nullptr;
    const AppData* data = app ? app->appData() : nullptr;
    return data ? data->profilesFolder() : std::string();
}

// True also means that the game is set, so saveProfile and loadProfile use mGame without a further
// check. The index must fit both lists, as a save reads the user record and the statistics at it.
bool ProfileManager::isPlayerIndex(int32_t playerIndex) const {
    return mGame && playerIndex >= 0 && size_t(playerIndex) < mGame->getUserInitData().size() &&
           size_t(playerIndex) < mGame->getUserStats().size();
}

std::string ProfileManager::getProfileFileName(const ProfileKey& key) const { return hashText(key.name); }

// Unlike getProfileFileName, the result already holds the extension: a hash of 123 with an empty
// suffix gives 123.person. An override of getProfileFileName changes this name as well.
std::string ProfileManager::getPersonFileName(const ProfileKey& key, const std::string& suffix) const {
    return getProfileFileName(key) + PERSON_EXTENSION + suffix;
}

bool ProfileManager::saveProfileFile(const ProfileKey& key, const TiXmlDocument& document,
                                     const std::string& folder, const std::string& suffix) const {
    const std::string path = folder + getProfileFileName(key) + PROFILE_EXTENSION + suffix;
    // Settled before the direct write: an older document for the same path, written after this
    // one, would bring back the earlier state.
    mWriter->settle(path);
    return saveDocumentReplacing(document, path);
}

bool ProfileManager::savePersonFile(const ProfileKey& key, const TiXmlDocument& document, const std::string& folder,
                                    const std::string& suffix) const {
    const std::string path = folder + getPersonFileName(key, suffix);
    mWriter->settle(path);
    return saveDocumentReplacing(document, path);
}

bool ProfileManager::loadProfileFile(const ProfileKey& key, const std::string& folder,
                                     TiXmlDocument& document) const {
    if (folder.empty())
        return false;
    const std::string path = folder + getProfileFileName(key) + PROFILE_EXTENSION;
    // The waiting document is tried first because the file on disk may still hold the state before
    // it.
    return readWaiting(*mWriter, path, document) || loadDocument(document, path);
}

bool ProfileManager::loadPersonFile(const ProfileKey& key, const std::string& folder, TiXmlDocument& document) const {
    if (folder.empty())
        return false;
    const std::string path = folder + getPersonFileName(key, std::string());
    return readWaiting(*mWriter, path, document) || loadDocument(document, path);
}

void ProfileManager::removeProfileFile(const ProfileKey& key, const std::string& folder) const {
    const std::string path = folder + getProfileFileName(key) + PROFILE_EXTENSION;
    // Settled before the removal, since a waiting write that came later would create the file
    // again.
    mWriter->settle(path);
    removeFile(path);
}

void ProfileManager::removePersonFile(const ProfileKey& key, const std::string& folder) const {
    const std::string path = folder + getPersonFileName(key, std::string());
    mWriter->settle(path);
    removeFile(path);
}

void ProfileManager::flushWrites() { mWriter->flush(); }

// The returned element belongs to the caller's document, which must outlive every use of it.
// otherName is only ever set to true, so the caller starts it at false.
const TiXmlElement* ProfileManager::findProfileElement(const ProfileKey& key, TiXmlDocument& document,
                                                       bool* otherName) const {
    if (!loadProfileFile(key, getProfilesFolder(), document))
        return nullptr;
    const TiXmlElement* profile = document.FirstChildElement("profile");
    if (!profile)
        return nullptr;
    // Names sharing a hash share a file: a profile stored under another name
    // is not this player's.
    std::string username;
    // Only a username that is read and differs rejects the profile.
    if (queryStringAttribute(profile, "username", username) && username != key.name) {
        if (otherName)
            *otherName = true;
        return nullptr;
    }
    return profile;
}

void ProfileManager::writeProfileXml(TiXmlNode* parent, const ProfileKey& key, const UserInitData* user) const {
    if (!parent || !mGame)
        return;
    // Without a given record the key's index must be one of the game's players; saveProfile checks
    // that before it calls.
    const UserInitData& record = user ? *user : mGame->getUserInitData(key.playerIndex);
    TiXmlElement profile("profile");
    profile.SetAttribute("game_version", ContentTables::getGameVersion());
    profile.SetAttribute("username", record.name);
    profile.SetAttribute("digest", record.digest);
    // Keeps the low 32 bits of the platform id: 4294967301, which is 0x100000005, is stored as 5.
    profile.SetAttribute("sid", std::to_string(uint32_t(record.platform_id & 0xFFFFFFFFu)));
    profile.SetAttribute("rid", record.rid);
    profile.SetAttribute("squad_tag", record.squad_tag);
    profile.SetAttribute("color", colourText(record.color));
    TiXmlElement stats("stats");
    // The statistics are filled in before the insertion, because InsertEndChild stores a copy and
    // later changes to the local element would be lost. An index outside the players leaves the
    // element empty.
    if (isPlayerIndex(key.playerIndex))
        mGame->getUserStats()[size_t(key.playerIndex)].writeXml(&stats);
    profile.InsertEndChild(stats);
    parent->InsertEndChild(profile);
}

void ProfileManager::writePersonXml(TiXmlNode* node, const ProfileKey&, const Person* person) const {
    if (node && person)
        person->saveXml(node);
}

void ProfileManager::saveProfile(const ProfileKey& key, Person* person, bool later) {
    if (!isPlayerIndex(key.playerIndex))
        return;
    const std::string folder = getProfilesFolder();
    if (folder.empty())
        return;
    // Built on the heap so that a later write can take the documents over instead of copying them.
    auto profile = std::make_unique<TiXmlDocument>();
    writeProfileXml(profile.get(), key, nullptr);
    auto personDocument = std::make_unique<TiXmlDocument>();
    writePersonXml(personDocument.get(), key, person);
    // The upload texts are made before the branch below, which may move the documents away. Both
    // are taken from the same documents as the files, so disk and service get the same state.
    const std::string profileText = mProfileServer ? compactText(*profile) : std::string();
    const std::string personText = mProfileServer ? compactText(*personDocument) : std::string();
    const std::string profileFailure = "WARNING, could not write the profile of " + printableText(key.name);
    const std::string personFailure = "WARNING, could not write the person of " + printableText(key.name);
    // The writer gets the failure text along with the document, as this call has returned by the
    // time a write can fail. The direct way logs the failure itself.
    if (later) {
        mWriter->write(folder + getProfileFileName(key) + PROFILE_EXTENSION, std::move(profile), profileFailure);
        if (person)
            mWriter->write(folder + getPersonFileName(key, std::string()), std::move(personDocument), personFailure);
    } else {
        if (!saveProfileFile(key, *profile, folder, std::string()))
            log(profileFailure);
        if (person && !savePersonFile(key, *personDocument, folder, std::string()))
            log(personFailure);
    }
    if (mProfileServer) {
        const UserInitData& user = mGame->getUserInitData(key.playerIndex);
        ProfileUploadEntry entry(getProfileFileName(key), key.name, user.digest, user.rid, profileText, personText);
        // The queue keeps a copy of the task, so the local entry may go. The manager owns the
        // client and therefore outlives it as listener.
        mProfileServer->enqueueSetProfile(ProfileServer::SetProfileTask(entry, this));
    }
}

void ProfileManager::loadProfile(const ProfileKey& key) {
    if (!isPlayerIndex(key.playerIndex))
        return;
    TiXmlDocument document;
    const TiXmlElement* profile = findProfileElement(key, document);
    if (!profile)
        return;
    int32_t version = 0;
    readIntAttribute(profile, "game_version", version);
    if (const TiXmlElement* statsElement = profile->FirstChildElement("stats")) {
        // Read into a separate object and handed to the game when complete. A profile without a
        // stats element leaves the game's statistics as they are.
        UserStats stats(0, true, mGame);
        stats.readXml(statsElement, version);
        // Set after reading, so the owner is the slot the player has now.
        stats.setOwnerId(key.playerIndex);
        if (key.playerIndex == 0)
            stats.syncAchievements();
        mGame->setUserStats(key.playerIndex, stats);
    }
    // Profiles may come from the profile service: the tag passes the same
    // check as one a client sends. Only stored: the join that loads the
    // profile announces the user's record itself.
    UserInitData tag;
    queryStringAttribute(profile, "squad_tag", tag.squad_tag);
    tag.validateSquadTag();
    // An empty tag, whether read so or emptied by the check, leaves the player's present tag
    // alone.
    if (!tag.squad_tag.empty())
        mGame->setSquadTag(key.playerIndex, tag.squad_tag, false);
}

bool ProfileManager::loadPerson(const ProfileKey& key, Person* person) {
    TiXmlDocument document;
    if (!person || !loadPersonFile(key, getProfilesFolder(), document))
        return false;
    const TiXmlElement* element = document.FirstChildElement("person");
    if (!element)
        return false;
    person->loadXml(element, true);
    return true;
}

// The first rule that applies decides: a name in use, a file of another name, no usable profile,
// the stored rid, and last the digest. A stored rid decides alone: if it differs, the answer is -2
// even when the digest is equal.
int32_t ProfileManager::checkCredentials(const std::string& name, const std::string& digest,
                                         const std::string& rid) const {
    if (mGame) {
        for (const UserInitData& user : mGame->getUserInitData()) {
            if (user.isActive() && user.name == name)
                return 0;
        }
    }
    TiXmlDocument document;
    bool otherName = false;
    // The name has no slot yet, hence -1; the lookup uses only the key's name.
    const TiXmlElement* profile = findProfileElement(ProfileKey(name, -1), document, &otherName);
    // Tested before the null check, as the lookup returns null in this case too and the answer
    // would become 3, which accepts.
    if (otherName)
        return CREDENTIALS_OTHER_NAME;
    if (!profile)
        return 3;
    const std::string storedRid = getAttribute(profile, "rid");
    if (!storedRid.empty())
        return sameCredential(storedRid, rid) ? 2 : -2;
    return sameCredential(getAttribute(profile, "digest"), digest) ? 1 : -1;
}

void ProfileManager::startProfileServer(const std::string& defaultUrl) {
    if (mProfileServer) {
        log("WARNING, profile server already exists");
        destroyProfileServer();
    }
    mProfileServer = std::make_unique<ProfileServer::Client>(defaultUrl);
    // The worker may start before the address and realm are set: it sleeps until a pump hands it a
    // task, and none is queued yet.
    mProfileServer->start();
    if (mGame) {
        const ServerSettings& settings = mGame->getServerSettings();
        mProfileServer->setUrl(settings.profile_server_url);
        mProfileServer->setRealm(settings.realm, settings.realm_password_digest);
    }
}

void ProfileManager::waitForProfileServerTasks() {
    if (!mProfileServer)
        return;
    // A steady clock keeps the limit at 30 seconds when the system time is changed during the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(int64_t(PROFILE_SERVER_WAIT_SECONDS * 1000.0f));
    int32_t logged = -1;
    for (int32_t left = mProfileServer->queuedTaskCount(); left > 0; left = mProfileServer->queuedTaskCount()) {
        // Logs only when the count changes: counts of 3, 3 and 2 give two lines. The start value
        // -1 makes the first count differ.
        if (left != logged) {
            logVerbose("waiting for profile server tasks to complete, tasks left=" + std::to_string(left));
            logged = left;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            log("WARNING, profile server tasks left unsent, " + std::to_string(left));
            return;
        }
        // One pump can take more than one task off the count, since set tasks in a row are merged:
        // with five saves queued and no task running, it drops from 5 to 0.
        mProfileServer->pump();
        sleepSeconds(PROFILE_SERVER_PUMP_SECONDS);
    }
}

void ProfileManager::destroyProfileServer() { mProfileServer.reset(); }

void ProfileManager::onSetProfileTaskDone(ProfileServer::SetProfileTask* task) {
    // Reports a failed transfer only; a refusal in the service's reply is not read. One warning
    // may stand for several players whose uploads were merged.
    if (task && !task->isSuccess())
        log("WARNING, profile server call failed, unreachable?");
}
