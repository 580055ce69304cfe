#pragma once

#include "progression/ProfileServer.h"

#include <cstdint>
#include <memory>
#include <string>

class GameServices;
class Person;
class ProfileWriter;
class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;
struct UserInitData;

// Names one player's stored profile.
struct ProfileKey {
    ProfileKey(const std::string& name, int32_t playerIndex) : name(name), playerIndex(playerIndex) {}

    std::string name;
    // The machine id of the player's slot; -1 while the name has none.
    int32_t playerIndex;
};

// Stores the players' profiles: per player a profile file (identity and
// statistics) and a person file in the profiles folder, both named by a hash
// of the player's name, so no name reaches a path. With a realm every save is
// uploaded to the profile service as well.
class ProfileManager : public ProfileServer::SetProfileTask::Listener {
public:
    // What checkCredentials answers besides its table's 0 ... 3: the stored
    // profile is another name's (two names sharing a hash).
    static const int32_t CREDENTIALS_OTHER_NAME = -3;
    // The longest wait for the profile service's queue at shutdown.
    static constexpr float PROFILE_SERVER_WAIT_SECONDS = 30.0f;
    // The endings of a player's two files in the profiles folder, and the
    // local summary profile in the user data folder.
    static constexpr const char* PROFILE_EXTENSION = ".profile";
    static constexpr const char* PERSON_EXTENSION = ".person";
    static constexpr const char* SUMMARY_PROFILE_FILE = "summary_profile.xml";

    ProfileManager();
    ~ProfileManager() override;
    ProfileManager(const ProfileManager&) = delete;
    ProfileManager& operator=(const ProfileManager&) = delete;

    void setGame(GameServices* game) { mGame = game; }
    GameServices* getGame() const { return mGame; }

    // 0 when an active user of the game already has the name; otherwise
    // from the local profile file: 3 without a usable one, -3 when it is
    // another name's, 2 or -2 for a stored rid equal to or different from
    // the given one, 1 or -1 for an equal or different digest where no rid
    // is stored. 1 or more accepts.
    virtual int32_t checkCredentials(const std::string& name, const std::string& digest,
                                     const std::string& rid) const;
    // The decimal djb2 hash of the name.
    virtual std::string getProfileFileName(const ProfileKey& key) const;
    std::string getPersonFileName(const ProfileKey& key, const std::string& suffix) const;

    // The folder texts end with "/". Saving replaces the file whole: a
    // failed write keeps the file before it.
    bool saveProfileFile(const ProfileKey& key, const TiXmlDocument& document, const std::string& folder,
                         const std::string& suffix) const;
    bool savePersonFile(const ProfileKey& key, const TiXmlDocument& document, const std::string& folder,
                        const std::string& suffix) const;
    // False when the file is missing, too deeply nested or does not parse.
    bool loadProfileFile(const ProfileKey& key, const std::string& folder, TiXmlDocument& document) const;
    bool loadPersonFile(const ProfileKey& key, const std::string& folder, TiXmlDocument& document) const;
    void removeProfileFile(const ProfileKey& key, const std::string& folder) const;
    void removePersonFile(const ProfileKey& key, const std::string& folder) const;

    // Appends the profile element; without a player record the game's at the
    // key's player index.
    void writeProfileXml(TiXmlNode* parent, const ProfileKey& key, const UserInitData* user) const;
    void writePersonXml(TiXmlNode* node, const ProfileKey& key, const Person* person) const;

    // Writes one player's profile and person files and, with a realm, queues
    // their upload. A key outside the game's players saves nothing. Later
    // leaves the writing to a thread of its own (a leaving player's: the
    // battle does not wait for the disk); the manager's reads see it at
    // once.
    void saveProfile(const ProfileKey& key, Person* person, bool later = false);
    // Waits until the files left to that thread are written.
    void flushWrites();
    // Restores the player's statistics and squad tag from the profile file.
    void loadProfile(const ProfileKey& key);
    // Reads the person from the person file; false (the person unchanged)
    // without a usable one.
    bool loadPerson(const ProfileKey& key, Person* person);
    void onProfilesSaved() {}

    // For a server whose settings name a realm: a new profile service client
    // with the settings' address (empty: the given default) and realm.
    void startProfileServer(const std::string& defaultUrl);
    // Null while no profile service is used.
    ProfileServer::Client* getProfileServer() const { return mProfileServer.get(); }
    // Pumps the profile service client until its queue is empty, at most
    // PROFILE_SERVER_WAIT_SECONDS: a stalled service must not hang a
    // shutdown.
    void waitForProfileServerTasks();
    void destroyProfileServer();
    void onSetProfileTaskDone(ProfileServer::SetProfileTask* task) override;

    // The profiles folder of the game's user data, empty without one.
    std::string getProfilesFolder() const;

private:
    // The profile element of the name's file; null when there is no usable
    // one or it is another name's (logged once per check).
    const TiXmlElement* findProfileElement(const ProfileKey& key, TiXmlDocument& document,
                                           bool* otherName = nullptr) const;
    bool isPlayerIndex(int32_t playerIndex) const;

    GameServices* mGame = nullptr;
    std::unique_ptr<ProfileServer::Client> mProfileServer;
    std::unique_ptr<ProfileWriter> mWriter;
};
