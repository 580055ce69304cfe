#pragma once

#include <array>
#include <cstdint>
#include <string>

class ContentTables;
class TiXmlElement;

// One part (xp or rp) of a reward: base + bonus x factor, given only while
// enabled.
class RewardValue {
public:
    void clear();
    void setAmount(float amount);
    void set(float base, float bonus);
    // Callers test isEnabled themselves.
    float getValue(float factor) const;
    bool isEnabled() const { return mEnabled; }
    float getBase() const { return mBase; }
    float getBonus() const { return mBonus; }
    void scale(float factor);
    void add(float amount);

private:
    float mBase = 0.0f;
    float mBonus = 0.0f;
    bool mEnabled = false;
};

struct RewardPair {
    RewardPair() = default;
    RewardPair(const RewardValue& xpValue, const RewardValue& rpValue) : xp(xpValue), rp(rpValue) {}
    void scale(float factor);
    void add(float amount);

    RewardValue xp;
    RewardValue rp;
};

// The rewards of every reward class; the game keeps one by value.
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

    // The built-in values.
    RewardConfig();
    virtual ~RewardConfig() = default;

    const RewardPair& getReward(RewardClass rewardClass) const { return mRewards[size_t(rewardClass)]; }
    RewardPair& getReward(RewardClass rewardClass) { return mRewards[size_t(rewardClass)]; }

    // The class's word in reward files.
    static const char* getClassName(RewardClass rewardClass);
    // -1 for a word that names no class.
    static int32_t findClass(const std::string& name);

private:
    std::array<RewardPair, REWARD_CLASS_COUNT> mRewards;
};

// Reads reward files into the game's reward configuration.
class RewardConfigLoader {
public:
    explicit RewardConfigLoader(ContentTables& content) : mContent(content) {}
    ~RewardConfigLoader() = default;
    RewardConfigLoader(const RewardConfigLoader&) = delete;
    RewardConfigLoader& operator=(const RewardConfigLoader&) = delete;

    ContentTables& getContent() const { return mContent; }

private:
    ContentTables& mContent;
};

// A file without reward_configs or reward_config stops the program.
void loadRewardConfigs(RewardConfigLoader* loader, const std::string& path);
// The file the element names first, then the element's own rewards.
void loadRewardConfigElement(RewardConfigLoader* loader, const TiXmlElement* element);
void readRewardConfig(const TiXmlElement* element, RewardConfig& config);
