#include "progression/ProfileManager.h"

#include "app/UserInitData.h"
#include "core/Log.h"
#include "game/Game.h"
#include "progression/ProfileServer.h"

#include <chrono>
#include <thread>

ProfileManager::ProfileManager() = default;

ProfileManager::~ProfileManager() = default;

// Local and remote profile storage come with player progression.
void ProfileManager::saveProfile(const ProfileKey&, Person*) {}

void ProfileManager::startProfileServer(const std::string& defaultUrl) {
    if (mProfileServer) {
        log("WARNING, profile server already exists");
        destroyProfileServer();
    }
    mProfileServer = std::make_unique<ProfileServer::Client>(defaultUrl);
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
    while (mProfileServer->queuedTaskCount() > 0) {
        mProfileServer->pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

void ProfileManager::destroyProfileServer() { mProfileServer.reset(); }

// The local profile files come with player progression: every free name
// counts as one without a profile file.
int32_t ProfileManager::checkCredentials(const std::string& name, const std::string& digest,
                                         const std::string& rid) const {
    (void)digest;
    (void)rid;
    if (mGame) {
        for (const UserInitData& user : mGame->getUserInitData()) {
            if (user.isActive() && user.name == name)
                return 0;
        }
    }
    return 3;
}
