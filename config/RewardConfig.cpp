/*
 * Holds the reward amounts of each class and reads changes to them from XML. A class word leads
 * through findClass to a RewardPair, and the type attribute picks the xp or rp part that is then
 * set or switched off. Loading can nest: loadRewardConfigs passes its elements to
 * loadRewardConfigElement, which may load a further file before it applies the element's own
 * rewards.
 */
#include "config/RewardConfig.h"

#include "app/Packages.h"
#include "config/ContentFiles.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"

#include <OgreStringConverter.h>
#include <tinyxml.h>

#include <cmath>

namespace {

// Indexed by RewardClass, so the order must follow the enum. A class added to the enum without a
// word here would leave a null pointer at the end, which findClass would then compare with a
// string.
const char* const CLASS_NAMES[RewardConfig::REWARD_CLASS_COUNT] = {
    "enemy_shot",
    "enemy_killed_in_explosion",
    "enemy_stabbed",
    "self_killed",
    "self_suicide",
    "fellow_killed_in_explosion",
    "fellow_unwound",
    "staying_alive",
    "base_capture",
    "side_base_capture",
    "spotting",
    "promotion",
    "enemy_player_shot",
    "enemy_player_killed_in_explosion",
    "enemy_player_stabbed",
    "enemy_kill_combo",
    "repair",
    "repair_coop",
};

// Amounts this close to zero switch a reward off.
const float OFF_TOLERANCE = 0.00001f;

RewardValue xpValue(float base, float bonus) {
    RewardValue value;
    value.set(base, bonus);
    return value;
}

}  // namespace

// After this, scale and add have no effect until set or setAmount enables the value again.
void RewardValue::clear() {
    mBase = 0.0f;
    mBonus = 0.0f;
    mEnabled = false;
}

// Base and bonus both become the amount, so getValue gives amount x (1 + factor): 0.002 with
// factor 3 gives 0.008.
void RewardValue::setAmount(float amount) { set(amount, amount); }

void RewardValue::set(float base, float bonus) {
    mBase = base;
    mBonus = bonus;
    mEnabled = true;
}

float RewardValue::getValue(float factor) const {
    // The product is rounded to a float before the sum, as the awarding side
    // has always computed it.
    const float product = mBonus * factor;
    return saturateToFinite(mBase + product);
}

void RewardValue::scale(float factor) {
    if (!mEnabled)
        return;
    mBase *= factor;
    mBonus *= factor;
}

// Raises only the base; the part multiplied by the factor stays as it is. A disabled reward is not
// switched on by adding to it.
void RewardValue::add(float amount) {
    if (mEnabled)
        mBase += amount;
}

void RewardPair::scale(float factor) {
    xp.scale(factor);
    rp.scale(factor);
}

void RewardPair::add(float amount) {
    xp.add(amount);
    rp.add(amount);
}

// Classes not set here, and the rp part of every class, start disabled. A bonus of 0 makes the
// amount independent of the factor, and a negative base takes xp away. Reading a file changes only
// the class and type pairs it names, so the other values stay.
RewardConfig::RewardConfig() {
    mRewards[ENEMY_SHOT].xp = xpValue(0.002f, 0.002f);
    mRewards[ENEMY_KILLED_IN_EXPLOSION].xp = xpValue(0.0015f, 0.0015f);
    mRewards[ENEMY_STABBED].xp = xpValue(0.006f, 0.006f);
    mRewards[SELF_KILLED].xp = xpValue(-0.001f, 0.0f);
    mRewards[SELF_SUICIDE].xp = xpValue(-0.001f, 0.0f);
    mRewards[FELLOW_KILLED_IN_EXPLOSION].xp = xpValue(-0.004f, 0.0f);
    mRewards[FELLOW_UNWOUND].xp = xpValue(0.006f, 0.0f);
    mRewards[ENEMY_KILL_COMBO].xp = xpValue(0.001f, 0.0f);
}

// REWARD_CLASS_COUNT is a value of the enum but not an index of the table, so it gets the empty
// string too.
const char* RewardConfig::getClassName(RewardClass rewardClass) {
    if (rewardClass < 0 || rewardClass >= REWARD_CLASS_COUNT)
        return "";
    return CLASS_NAMES[rewardClass];
}

int32_t RewardConfig::findClass(const std::string& name) {
    for (int32_t i = 0; i < REWARD_CLASS_COUNT; ++i) {
        if (name == CLASS_NAMES[i])
            return i;
    }
    return -1;
}

void loadRewardConfigs(RewardConfigLoader* loader, const std::string& path) {
    log("loading reward config in " + path);
    readContentFile(path, "reward_configs", "reward_config",
                    "CHECK: reward_configs or reward_config element not found",
                    [loader](const TiXmlElement* element) { loadRewardConfigElement(loader, element); });
}

void loadRewardConfigElement(RewardConfigLoader* loader, const TiXmlElement* element) {
    const std::string file = fileAttribute(element, "");
    if (!file.empty())
        loadRewardConfigs(loader, findResourcePath(file, ContentTables::getSessionResourceGroup()));
    // Applied after the named file, so for the same class and type the element's own reward
    // replaces the one from the file.
    readRewardConfig(element, loader->getContent().getRewardConfig());
}

void readRewardConfig(const TiXmlElement* element, RewardConfig& config) {
    for (const TiXmlElement* reward = element->FirstChildElement("reward"); reward;
         reward = reward->NextSiblingElement("reward")) {
        const std::string name = getAttribute(reward, "class");
        const int32_t rewardClass = RewardConfig::findClass(name);
        // Takes the values of a reward whose class is unknown, so the steps below need no special
        // case; it is discarded with each pass of the loop.
        RewardPair scratch;
        RewardPair& pair = rewardClass < 0 ? scratch : config.getReward(RewardConfig::RewardClass(rewardClass));
        // Any type other than "rp", including a missing one, counts as xp.
        const bool rp = getAttribute(reward, "type") == "rp";
        RewardValue& value = rp ? pair.rp : pair.xp;

        float base = 0.0f;
        float bonus = 0.0f;
        TextConverter::tryParseReal(getAttribute(reward, "base"), base);
        TextConverter::tryParseReal(getAttribute(reward, "bonus"), bonus);
        // Both amounts must be near zero to switch the reward off, which is how a file disables a
        // built-in one. Base 0 with bonus 0.002 stays enabled; base 0.000005 with bonus 0 is
        // cleared.
        if (std::fabs(base) <= OFF_TOLERANCE && std::fabs(bonus) <= OFF_TOLERANCE)
            value.clear();
        else
            value.set(base, bonus);
        logVerbose("  reward: " + name + ", " + Ogre::StringConverter::toString(value.getBase()) + " " +
                   Ogre::StringConverter::toString(value.getBonus()) + " " + (rp ? "rp" : "xp"));
    }
}
