#include "network/Interaction.h"

// The event codes, their recording and their effects on the game arrive with
// the replication layer; the game creates no interaction before then.

void Interaction::changeMap(const std::string&, const std::vector<std::string>&, const std::string&,
                            const std::vector<uint64_t>&, bool) {}

void Interaction::factionLost(int32_t, int32_t, bool) {}

void Interaction::factionWon(int32_t, int32_t, bool) {}

void Interaction::showMessage(bool, const std::string&, int32_t, const Ogre::Vector3&, float,
                              const std::vector<std::pair<std::string, std::string>>&, Character*, bool) {}

void Interaction::spawnWeapon(int32_t, const Ogre::Vector3&, const Ogre::Vector3&, int32_t, bool, const std::string&,
                              bool) {}

void Interaction::spawnGrenade(int32_t, const Ogre::Vector3&, const Ogre::Vector3&, bool, Character*, int32_t,
                               const std::string&, bool) {}

void Interaction::setSoundtrack(const std::string&, bool, bool) {}

void Interaction::giveReward(Character*, const RewardPair&, bool) {}

void Interaction::spotVehicle(Vehicle*, Character*, int32_t, bool) {}

void Interaction::detonateGrenade(Grenade*, bool) {}

void Interaction::runOverCharacter(Character*, const Ogre::Vector3&, Vehicle*, bool) {}

void Interaction::resupplyCharacter(Character*, bool) {}
