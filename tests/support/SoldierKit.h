#pragma once

#include "app/headless/GameInputHandler.h"
#include "app/headless/VisualHudInterface.h"
#include "app/headless/VisualObject.h"
#include "config/CharacterSpec.h"
#include "config/RewardConfig.h"
#include "core/physics/Animation.h"
#include "game/Game.h"
#include "items/PickupId.h"
#include "network/Interaction.h"
#include "tests/support/RecordingAuralManager.h"
#include "tests/support/RecordingEffectSystem.h"

#include <OgreMatrix4.h>
#include <OgreVector.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class Application;
class CarryItemSpec;
class Character;
class Faction;
class Fighter;
class GrenadeSpec;
class Person;
class SquadConfig;
class Weapon;
class WeaponSpec;
class WorldBlock;

namespace TestSupport {

// Records what soldiers say through the display.
class RecordingHud : public Visual::HudInterface {
public:
    void showSpeech(const Character*, const std::string& text, int kind, float) override {
        speech.push_back(text);
        kinds.push_back(kind);
    }
    bool addMessage(const std::string& text, float duration, int messageClass, const Ogre::ColourValue&) override {
        messages.push_back(text + " " + std::to_string(duration) + " " + std::to_string(messageClass));
        return true;
    }
    void showKillStreak(const std::string& image, const std::string& secondImage, float duration) override {
        badges.push_back(image + " " + secondImage + " " + std::to_string(duration));
    }
    void journalEntryCompleted(int entryIndex) override { journalEntries.push_back(entryIndex); }
    std::vector<std::string> speech;
    std::vector<int> kinds;
    // Badge image, second image and duration of each badge.
    std::vector<std::string> badges;
    // Positions of the journal entries completed, in order.
    std::vector<int> journalEntries;
    // Text, duration and class of each message line.
    std::vector<std::string> messages;
};

// Records the world changes soldiers ask for, in order.
class RecordingInteraction : public Interaction {
public:
    explicit RecordingInteraction(Game* game) : Interaction(game) {}
    struct Reward {
        Character* character;
        RewardPair pair;
        bool replaying;
    };
    void giveReward(Character* character, const RewardPair& pair, bool replaying) override {
        rewards.push_back({character, pair, replaying});
    }
    std::vector<Reward> rewards;
    void spotVehicle(Vehicle*, Character* spotter, int32_t factionId, bool replaying) override {
        calls.push_back("spotVehicle " + std::to_string(factionId) + (replaying ? " replaying" : ""));
        (void)spotter;
    }
    void detonateGrenade(Grenade*, bool replaying) override {
        calls.push_back(std::string("detonateGrenade") + (replaying ? " replaying" : ""));
    }
    struct Destroyed {
        StaticObject* object;
        float distance;
        float radius;
        Ogre::Vector3 direction;
    };
    void destroyStaticObject(StaticObject* object, float distance, float radius, const Ogre::Vector3& direction,
                             bool replaying) override {
        destroyed.push_back({object, distance, radius, direction});
        (void)replaying;
    }
    std::vector<Destroyed> destroyed;
    void runOverCharacter(Character*, const Ogre::Vector3&, Vehicle*, bool replaying) override {
        calls.push_back(std::string("runOverCharacter") + (replaying ? " replaying" : ""));
    }
    void resupplyCharacter(Character*, bool replaying) override {
        calls.push_back(std::string("resupplyCharacter") + (replaying ? " replaying" : ""));
    }
    uint8_t shootCharacter(Character*, int32_t bodyPart, const Ogre::Vector3& direction, Person* shooter,
                           int32_t weaponIndex, bool inCombat, bool replaying) override {
        calls.push_back("shootCharacter " + std::to_string(bodyPart) + (direction == Ogre::Vector3::ZERO ? " zero" : "") +
                        (shooter ? " shooter " : " none ") + std::to_string(weaponIndex) + (inCombat ? " 1" : " 0") +
                        (replaying ? " replaying" : ""));
        return 0;
    }
    uint8_t stabCharacter(Character* victim, const Ogre::Vector3& position, const Ogre::Vector3& direction,
                          Character* attacker, int32_t weaponIndex, bool inCombat, bool replaying) override {
        stabs.push_back({victim, position, direction, attacker, weaponIndex, inCombat, replaying});
        return 0;
    }
    void characterSay(Character*, const std::string& key,
                      const std::vector<std::pair<std::string, std::string>>& replacements, bool replaying) override {
        std::string call = "characterSay " + key;
        for (const auto& replacement : replacements)
            call += " " + replacement.first + "=" + replacement.second;
        calls.push_back(call + (replaying ? " replaying" : ""));
    }
    void takeOverVehicle(Character*, Character*, bool friendly, bool replaying) override {
        calls.push_back(std::string("takeOverVehicle ") + (friendly ? "friendly" : "hostile") +
                        (replaying ? " replaying" : ""));
    }
    struct Spawned {
        int32_t index;
        Ogre::Vector3 position;
        std::string reservedFor;
    };
    void spawnWeapon(int32_t index, const Ogre::Vector3& position, const Ogre::Vector3&, int32_t, bool,
                     const std::string& reservedFor, bool) override {
        weapons.push_back({index, position, reservedFor});
    }
    void spawnGrenade(int32_t index, const Ogre::Vector3& position, const Ogre::Vector3&, bool, Character*, int32_t,
                      const std::string& reservedFor, bool) override {
        grenades.push_back({index, position, reservedFor});
    }
    void spawnCarryItem(int32_t index, const Ogre::Vector3& position, const Ogre::Vector3&, const std::string&,
                        int32_t, bool) override {
        carryItems.push_back({index, position, std::string()});
    }
    void transferItems(Character*, const PickupId& item, int32_t targetContainer, int32_t, bool) override {
        transfers.push_back(item);
        transferTargets.push_back(targetContainer);
    }
    struct Stab {
        Character* victim;
        Ogre::Vector3 position;
        Ogre::Vector3 direction;
        Character* attacker;
        int32_t weaponIndex;
        bool inCombat;
        bool replaying;
    };
    std::vector<std::string> calls;
    std::vector<Stab> stabs;
    std::vector<Spawned> weapons;
    std::vector<Spawned> grenades;
    std::vector<Spawned> carryItems;
    std::vector<PickupId> transfers;
    std::vector<int32_t> transferTargets;
};

// A soldier's display that always reports him seen, so that he speaks.
class SeenVisual : public Visual::Object {
public:
    bool isVisible() override { return true; }
};

// A soldier model made in code: 10 bones in particle order (the pelvis,
// bone 8, anchors the body; "righthand", "lefthand", "rightelbow" follow the
// upper body layer, kind 2), and animations 0 to 3: 0 still and looping, 1
// the base pose, 2 a run looping at speeds 0.8 to 1.2, 3 a throw with a
// control event (kind 5, value 1, key "release") at 0.4 s of 1.0 s. Every
// animation has a keyframe at time 0. The kit's specification binds
// animation id 1 (the base pose) to animation 1.
struct SoldierModel {
    static const int32_t BONE_COUNT = 10;
    static const int32_t ANCHOR_BONE = 8;
    std::vector<std::string> boneNames;
    std::vector<int32_t> boneKinds;
    std::vector<Ogre::Vector3> bonePositions;
    std::map<int32_t, Animation> animations;
};
const SoldierModel& getSoldierModel();
// Every animation id a soldier state may ask for (0 to 99), each a
// one-second, non-looping animation on the model's pose: for soldiers whose
// states run without a real model. Tests that follow animation events take
// a copy and add controls and loops to the ids they follow.
std::map<int32_t, Animation> makeFullAnimationTable();
const std::map<int32_t, Animation>& getFullAnimationTable();

// An unrotated, unscaled transform at the position.
inline Ogre::Matrix4 placedAt(const Ogre::Vector3& position) {
    Ogre::Matrix4 transform;
    transform.makeTransform(position, Ogre::Vector3::UNIT_SCALE, Ogre::Quaternion::IDENTITY);
    return transform;
}
void addAnimationEvent(std::map<int32_t, Animation>& table, int32_t id, float time, int32_t kind,
                       int32_t value = 0);

// A small battle for soldiers: the block grid, faction 0 with its group
// "default" (id 0) and a character specification of test values, the
// definitions tests add, a recording display and interaction, and the
// game's body particle system, recording sounds and effects, and an input
// handler that can make a soldier the local player's. Persons and soldiers
// made here are deleted with the kit.
class SoldierKit {
public:
    // With a world size the grid lies over flat ground at height 0. With an
    // application the game reaches its metagame link.
    explicit SoldierKit(float flatWorldSize = 0.0f, Application* application = nullptr);
    ~SoldierKit();
    SoldierKit(const SoldierKit&) = delete;
    SoldierKit& operator=(const SoldierKit&) = delete;

    // Definitions take the next index of their list.
    WeaponSpec* addWeapon(const std::string& key, float encumbrance = 1.0f);
    GrenadeSpec* addGrenade(const std::string& key, float encumbrance = 1.0f);
    CarryItemSpec* addCarryItem(const std::string& key, float encumbrance = 1.0f);
    // Squad configurations the game counts.
    void setSquadConfigCount(int32_t count);
    // A faction beside 0 with its own group "default".
    Faction* addFaction(int32_t index);
    // The kit's soldier model, loaded into the game as "soldier" and given
    // to the faction's group "default" (for soldiers the game makes itself).
    void addSoldierModel(Faction* faction);
    // The local player's soldier (none: nobody's).
    void setPlayer(Character* soldier);

    // A person of the game in the block at that column and row.
    Person* makePerson(int32_t column = 3, int32_t row = 4);
    // A soldier initialised in the game with its body, bound to the person
    // (a new one when none is given).
    Fighter* makeSoldier(Person* person = nullptr);
    // A soldier not yet bound to anyone, with the model's skeleton and
    // animations.
    Fighter* makeUnboundSoldier();
    // A weapon of the game in the world, as the game makes them; the caller
    // (or the soldier it is given to) owns it.
    Weapon* makeWeapon(WeaponSpec* spec = nullptr);

    // A character at the position, listed in the game and in the block (the
    // position's unless another is given).
    void listCharacter(Character* character, const Ogre::Vector3& position, WorldBlock* block = nullptr);
    // A soldier of the faction in full simulation at the position, of a
    // person of the block he is listed in (as listCharacter).
    Fighter* placeSoldier(const Ogre::Vector3& position, int32_t faction = 0, WorldBlock* block = nullptr);
    // Lets go of what a test listed in the game before its owners go: seated
    // characters leave their vehicles, the game's characters and vehicles
    // are unlisted and the blocks' static content is dropped.
    void releaseListed();

    Game game{nullptr};
    // The specification of faction 0's group "default".
    CharacterSpec* spec = nullptr;
    RecordingHud hud;
    RecordingAuralManager sounds;
    RecordingEffectSystem effects;
    GameInputHandler input;
    std::unique_ptr<RecordingInteraction> interaction;

private:
    std::vector<std::unique_ptr<WeaponSpec>> weapons;
    std::vector<std::unique_ptr<GrenadeSpec>> grenades;
    std::vector<std::unique_ptr<CarryItemSpec>> carryItems;
    std::vector<std::unique_ptr<Fighter>> soldiers;
    std::unique_ptr<Verlet::ParticleSystem> bodies;
    std::unique_ptr<Verlet::ParticleSystem> items;
};

}  // namespace TestSupport
