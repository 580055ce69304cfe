#pragma once

#include "soldiers/CharacterControl.h"

#include <cstdint>
#include <istream>
#include <sstream>

class GameServices;

// Sits between every source of soldier input and the soldier: each control
// request can be recorded into the request stream (what the network sends)
// and forwarded to the soldier, independently.
class CharacterController : public CharacterControl {
public:
    CharacterController() = default;
    virtual ~CharacterController() = default;
    CharacterController(const CharacterController&) = delete;
    CharacterController& operator=(const CharacterController&) = delete;

    void setJump(bool down) override;
    void setRun(bool down) override;
    void setCrouch(bool down) override;
    void setProne(bool down) override;
    // The height is not sent: the receiver gets 0.
    void setMoveDirection(const Ogre::Vector3& direction) override;
    void fire(bool down, const Ogre::Vector3& target) override;
    void setReload(bool down) override;
    void throwGrenade(bool down, const Ogre::Vector3& target) override;
    void setStab(bool down) override;
    // The delta travels as one signed byte.
    void changeSquadSize(int32_t delta) override;
    void setSquadSize(int32_t size) override;
    void requestCall(bool down, int32_t callIndex, const Ogre::Vector3& target) override;
    void squadCommand(bool down, const Ogre::Vector3& target, int32_t channel) override;
    void selectPrimaryWeapon(bool primary) override;
    void setSquadDismounted(bool dismounted) override;
    void cycleSquadConfig(int32_t delta) override;
    void requestEquip(const PickupId& id, int32_t intoSlot, int32_t target) override;
    void requestTransfer(const PickupId& id, int32_t container) override;
    void aim(bool down, const Ogre::Vector3& target) override;
    void cancelMoveOrder() override;
    void sayText(const std::string& text, bool alert) override;
    void sayPhrase(const std::string& key, bool alert, int32_t variant) override;
    void spotVehicle(bool spotted, Vehicle* vehicle) override;
    void requestFollow(Character* other) override;
    void detonate(Grenade* grenade) override;

    void attach(GameServices* game, CharacterControl* target);
    void setGame(GameServices* newGame) { game = newGame; }
    GameServices* getGame() const { return game; }
    // The soldier the requests go to.
    void setTarget(CharacterControl* newTarget) { target = newTarget; }
    CharacterControl* getTarget() const { return target; }
    void setApplying(bool on) { applying = on; }
    bool isApplying() const { return applying; }
    void setRecording(bool on) { recording = on; }
    bool isRecording() const { return recording; }
    // Recorded requests in call order; the server also appends a client's.
    std::ostringstream& getRecordStream() { return requestStream; }
    void clearRecording() { requestStream.str(std::string()); }
    // Replays a request stream into the target; nothing decoded is recorded
    // again. False when a request could not be applied: an unknown id (which
    // ends decoding), a request cut short, a non-finite number or a squad
    // channel outside 0..1; such a request is dropped.
    bool decode(std::istream& in);
    // Reads the stream as decode does and applies nothing: whether decode
    // would take it whole.
    bool check(std::istream& in);
    // Records and forwards the neutral controls (only run held), whatever
    // the two flags say.
    void neutraliseControls();
    // 0 to 255.
    void setInputSequence(int32_t sequence) { inputSequence = sequence; }
    int32_t getInputSequence() const { return inputSequence; }
    void nextInputSequence();
    // Steps from the sequence forwards to the own one, modulo 256.
    int32_t sequenceDistance(int32_t sequence) const;

private:
    // The target while applying, else none.
    CharacterControl* forwardTarget() const { return applying ? target : nullptr; }
    bool decodeRequest(std::istream& in, int32_t id);
    void logUnknownRequest(int32_t id) const;

    bool applying = true;
    bool recording = false;
    CharacterControl* target = nullptr;
    GameServices* game = nullptr;
    std::ostringstream requestStream;
    int32_t inputSequence = 0;
};
