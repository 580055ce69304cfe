#pragma once

#include <cstdint>
#include <memory>
#include <string>

class Game;
class Person;

namespace ProfileServer {
class Client;
}

// Names one player's stored profile.
struct ProfileKey {
    ProfileKey(const std::string& name, int32_t playerIndex) : name(name), playerIndex(playerIndex) {}

    std::string name;
    int32_t playerIndex;
};

// Stores the players' profiles locally and on the profile service.
class ProfileManager {
public:
    ProfileManager();
    virtual ~ProfileManager();
    ProfileManager(const ProfileManager&) = delete;
    ProfileManager& operator=(const ProfileManager&) = delete;

    void setGame(Game* game) { mGame = game; }
    Game* getGame() const { return mGame; }

    // 0 when an active user of the game already has the name; otherwise
    // from the local profile file: 3 without one, 2 or -2 for a stored rid
    // equal to or different from the given one, 1 or -1 for an equal or
    // different digest where no rid is stored. 1 or more accepts.
    virtual int32_t checkCredentials(const std::string& name, const std::string& digest,
                                     const std::string& rid) const;
    // Saves one player's profile and person files.
    void saveProfile(const ProfileKey& key, Person* person);
    void onProfilesSaved() {}
    // For a server whose settings name a realm: a new profile service client
    // with the settings' address (empty: the default one) and realm.
    void startProfileServer(const std::string& defaultUrl);
    // Null while no profile service is used.
    ProfileServer::Client* getProfileServer() const { return mProfileServer.get(); }
    // Runs the profile server until its queue is empty.
    void waitForProfileServerTasks();
    void destroyProfileServer();

private:
    Game* mGame = nullptr;
    std::unique_ptr<ProfileServer::Client> mProfileServer;
};
