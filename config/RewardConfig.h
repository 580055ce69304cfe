#pragma once

// The rewards of rewards.xml; the game keeps one by value.
class RewardConfig {
public:
    RewardConfig() = default;
    virtual ~RewardConfig() = default;
};
