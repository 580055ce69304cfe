#include "network/Interaction.h"

// Recording and replication come with networking.
void Interaction::setSoundtrack(const std::string&, bool, bool) {}
void Interaction::giveReward(Character*, const RewardPair&, bool) {}
