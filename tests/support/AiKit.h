#pragma once

#include "ai/AiSystem.h"
#include "core/State.h"
#include "soldiers/CharacterControl.h"
#include "tests/support/SoldierKit.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CharacterAiSpec;
class FighterAi;
class RoadNetwork;

namespace TestSupport {

// The fighter AI's step.
constexpr float AI_STEP = 0.09f;
// The middle of the kit's block (3, 4).
inline const Ogre::Vector3 SPOT(35.0f, 0.0f, 45.0f);

// A bare parent that steps a behaviour state as the tree does.
struct ParentState : public State {
    explicit ParentState(Game* game) : game(game) {}
    // The game the states under test are made for.
    GameServices* owner() const { return game; }
    Game* game;
};

// The soldier stays where he is but moves with the velocity (a
// displacement per physics step).
void setVelocity(Character* soldier, const Ogre::Vector3& velocity);

// Stands between a soldier's controller and the soldier: writes each
// request as a line ("setRun 1", "setMoveDirection 0.5 0 0", ...) and
// passes it on.
class RecordingCharacterControl : public CharacterControl {
public:
    explicit RecordingCharacterControl(CharacterControl* target) : target(target) {}

    void setJump(bool down) override;
    void setRun(bool down) override;
    void setCrouch(bool down) override;
    void setProne(bool down) override;
    void setMoveDirection(const Ogre::Vector3& direction) override;
    void fire(bool down, const Ogre::Vector3& at) override;
    void setReload(bool down) override;
    void throwGrenade(bool down, const Ogre::Vector3& at) override;
    void setStab(bool down) override;
    void changeSquadSize(int32_t delta) override;
    void setSquadSize(int32_t size) override;
    void requestCall(bool down, int32_t callIndex, const Ogre::Vector3& at) override;
    void squadCommand(bool down, const Ogre::Vector3& at, int32_t channel) override;
    void selectPrimaryWeapon(bool primary) override;
    void setSquadDismounted(bool dismounted) override;
    void cycleSquadConfig(int32_t delta) override;
    void requestEquip(const PickupId& id, int32_t intoSlot, int32_t container) override;
    void requestTransfer(const PickupId& id, int32_t container) override;
    void aim(bool down, const Ogre::Vector3& at) override;
    void cancelMoveOrder() override;
    void sayText(const std::string& text, bool alert) override;
    void sayPhrase(const std::string& key, bool alert, int32_t variant) override;
    void spotVehicle(bool spotted, Vehicle* vehicle) override;
    void requestFollow(Character* other) override;
    void detonate(Grenade* grenade) override;

    std::vector<std::string> requests;

private:
    CharacterControl* target;
};

// The soldier kit on flat ground (300 by 300, height 0) with a second
// faction (1), both active; each faction's group "default" carries AI
// parameters that tests set. The kit's AI scheduler is the game's, and the
// game has an empty ground network. AI soldiers are given a FighterAi
// through the scheduler, with their controller's requests recorded.
class AiKit : public SoldierKit {
public:
    AiKit();
    ~AiKit();

    // The AI parameters of the faction's group "default".
    CharacterAiSpec& aiSpec(int32_t faction = 0);
    // A soldier of the faction in the block at that column and row, driven
    // by a new FighterAi.
    FighterAi* makeAiSoldier(int32_t faction = 0, int32_t column = 3, int32_t row = 4);
    // Gives an existing soldier a FighterAi.
    FighterAi* addAi(Fighter* soldier);
    // The soldier holds amount grenades of a new kind "grenade" whose
    // capacity is capacity.
    void giveGrenades(Character* soldier, int32_t amount, int32_t capacity);
    // The requests the soldier's controller passed on, in order.
    std::vector<std::string>& requests(const Character* soldier);

    AiSystem aiSystem;
    RoadNetwork* groundNetwork = nullptr;

private:
    std::map<const Character*, std::unique_ptr<RecordingCharacterControl>> recorders;
};

}  // namespace TestSupport
