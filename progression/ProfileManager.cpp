#include "progression/ProfileManager.h"

// Local and remote profile storage come with player progression.
void ProfileManager::saveProfile(const ProfileKey&, Person*) {}
void ProfileManager::waitForProfileServerTasks() {}
void ProfileManager::destroyProfileServer() {}
