#pragma once

#include <array>
#include <cstdint>

// One part (XP or RP) of a reward: base + bonus x factor.
struct RewardValue {
    float getValue(float factor) const { return base + bonus * factor; }
    bool isEnabled() const { return enabled; }

    float base = 0.0f;
    float bonus = 0.0f;
    bool enabled = true;
};

struct RewardPair {
    RewardValue xp;
    RewardValue rp;
};

// The rewards of rewards.xml; the game keeps one by value.
class RewardConfig {
public:
    enum RewardClass : int32_t {
        ENEMY_SHOT = 0,
        ENEMY_KILLED_IN_EXPLOSION,
        ENEMY_STABBED,
        SELF_KILLED,
        SELF_SUICIDE,
        FELLOW_KILLED_IN_EXPLOSION,
        FELLOW_UNWOUND,
        STAYING_ALIVE,
        BASE_CAPTURE,
        SIDE_BASE_CAPTURE,
        SPOTTING,
        PROMOTION,
        ENEMY_PLAYER_SHOT,
        ENEMY_PLAYER_KILLED_IN_EXPLOSION,
        ENEMY_PLAYER_STABBED,
        ENEMY_KILL_COMBO,
        REPAIR,
        REPAIR_COOP,
        REWARD_CLASS_COUNT
    };

    RewardConfig() = default;
    virtual ~RewardConfig() = default;

    const RewardPair& getReward(RewardClass rewardClass) const { return mRewards[size_t(rewardClass)]; }
    RewardPair& getReward(RewardClass rewardClass) { return mRewards[size_t(rewardClass)]; }

private:
    std::array<RewardPair, REWARD_CLASS_COUNT> mRewards;
};
