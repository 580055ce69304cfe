#include "network/Interaction.h"

#include "factions/GovernArea.h"
#include "game/Game.h"

// The event codes, their recording and their effects on the game arrive with
// the replication layer; the game creates no interaction before then.

void Interaction::changeMap(const std::string&, const std::vector<std::string>&, const std::string&,
                            const std::vector<uint64_t>&, bool) {}

void Interaction::factionLost(int32_t, int32_t, bool) {}

void Interaction::factionWon(int32_t, int32_t, bool) {}

// Recorded for the clients once the event streams carry them.
void Interaction::setCampaignStatus(const std::string& key, bool showStats, bool) {
    if (mGame)
        mGame->completeCampaign(key, showStats);
}

void Interaction::setGameTimer(float seconds, int32_t factionId, bool paused, bool) {
    if (mGame)
        mGame->setGameTimer(seconds, factionId, paused);
}

void Interaction::showMessage(bool, const std::string&, int32_t, const Ogre::Vector3&, float,
                              const std::vector<std::pair<std::string, std::string>>&, Character*, bool) {}

void Interaction::spawnWeapon(int32_t, const Ogre::Vector3&, const Ogre::Vector3&, int32_t, bool, const std::string&,
                              bool) {}

void Interaction::spawnGrenade(int32_t, const Ogre::Vector3&, const Ogre::Vector3&, bool, Character*, int32_t,
                               const std::string&, bool) {}

void Interaction::spawnCarryItem(int32_t, const Ogre::Vector3&, const Ogre::Vector3&, const std::string&, int32_t,
                                 bool) {}

void Interaction::transferItems(Character*, const PickupId&, int32_t, int32_t, bool) {}

void Interaction::setSoundtrack(const std::string&, bool, bool) {}

void Interaction::giveReward(Character*, const RewardPair&, bool) {}

// Recorded for the clients once the event streams carry them.
void Interaction::setBaseOwner(GovernArea* base, int32_t factionId, bool) {
    if (base)
        base->changeOwner(factionId);
}

void Interaction::setBaseCountdown(GovernArea* base, float seconds, bool) {
    if (base)
        base->setCountdown(seconds);
}

void Interaction::spotVehicle(Vehicle*, Character*, int32_t, bool) {}

void Interaction::detonateGrenade(Grenade*, bool) {}

void Interaction::runOverCharacter(Character*, const Ogre::Vector3&, Vehicle*, bool) {}

void Interaction::resupplyCharacter(Character*, bool) {}

int32_t Interaction::performMelee(Character*, const Ogre::Vector3&, int32_t, bool) {
    return 0;
}

void Interaction::throwGrenade(Grenade*, Character*, const Ogre::Vector3&, const Ogre::Vector3&, bool) {}

void Interaction::equipItem(Character*, const PickupId&, int32_t, int32_t, bool) {}

void Interaction::pickUpToBackpack(Character*, const PickupId&, bool) {}

void Interaction::requestCall(const Ogre::Vector3&, int32_t, Character*, bool) {}

void Interaction::useItem(Character*, const Ogre::Vector3&, int32_t, bool) {}

bool Interaction::checkItemPlacement(Character*, const WeaponSpec*, Ogre::Vector3& position, Ogre::Quaternion&,
                                     Ogre::Vector3& pushOut) {
    position = Ogre::Vector3::ZERO;
    pushOut = Ogre::Vector3::ZERO;
    return true;
}

Interaction::Interaction(Game* game) : mGame(game) {
    size_t blocks = game ? game->getWorldBlocks().size() : 0;
    mBlockStreams.reserve(blocks);
    for (size_t i = 0; i < blocks; ++i)
        mBlockStreams.push_back(std::make_unique<std::ostringstream>());
}

std::ostringstream& Interaction::getBlockStream(int32_t index) {
    if (index < 0 || size_t(index) >= mBlockStreams.size())
        return mFallbackStream;
    return *mBlockStreams[size_t(index)];
}

std::ostringstream& Interaction::getPeerStream(int32_t machineId) {
    std::unique_ptr<std::ostringstream>& stream = mPeerStreams[machineId];
    if (!stream)
        stream = std::make_unique<std::ostringstream>();
    return *stream;
}

void Interaction::clearStreams() {
    mGlobalStream.str(std::string());
    for (auto& stream : mBlockStreams)
        stream->str(std::string());
    for (auto& entry : mPeerStreams)
        entry.second->str(std::string());
    mFallbackStream.str(std::string());
}
