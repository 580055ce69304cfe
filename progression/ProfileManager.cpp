#include "progression/ProfileManager.h"

#include "app/UserInitData.h"
#include "game/Game.h"

// Local and remote profile storage come with player progression.
void ProfileManager::saveProfile(const ProfileKey&, Person*) {}
void ProfileManager::waitForProfileServerTasks() {}
void ProfileManager::destroyProfileServer() {}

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
