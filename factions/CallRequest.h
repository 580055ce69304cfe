#pragma once

#include "core/Handle.h"

#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <vector>

class CallSpec;
class Character;
class Faction;
class GameServices;
class IdCounter;
class Person;
struct CallRound;

// One instance a call round brings: it appears at position and flies at its
// target with velocity (distance per 1/60 s step).
struct CallShot {
    Ogre::Vector3 target = Ogre::Vector3::ZERO;
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Vector3 velocity = Ogre::Vector3::ZERO;
};

// Aims the round's instances around the call position, drawing from the
// global generator in the order every machine draws. Replaces shots.
void aimCallRound(const CallRound& round, const Ogre::Vector3& callPosition, std::vector<CallShot>& shots);

// A radio call a faction has asked for: queued, acknowledged on the radio,
// then round by round launched and spawned on the request's own clock.
class CallRequest {
public:
    // The phases reported to the metagame.
    static const int32_t PHASE_QUEUE = 0;
    static const int32_t PHASE_ACKNOWLEDGE = 1;
    static const int32_t PHASE_LAUNCH = 2;
    static const int32_t PHASE_END = 3;
    // The bytes of one request in a stream.
    static const int32_t STREAM_SIZE = 24;

    // Takes the next id of the counter (a game's call requests').
    explicit CallRequest(IdCounter& ids);
    // Takes the next id of the requests made without a game.
    CallRequest();
    virtual ~CallRequest();
    CallRequest(const CallRequest&) = delete;
    CallRequest& operator=(const CallRequest&) = delete;

    // Binds the request with its clock at 0; reported to the metagame as
    // queued where the call asks for it.
    void start(GameServices* game, Faction* faction, const Ogre::Vector3& position, CallSpec* callSpec,
               Person* requester);
    // None lets go of the requester.
    void setRequester(Person* person);
    // Advances the clock by dt and carries out what falls in the step.
    void update(float dt);
    // Past the last round's spawn, or the acknowledgement without rounds.
    bool isDone() const;

    // Position, call index, requester's person id and elapsed time.
    virtual void write(std::ostream& out) const;
    // The elapsed time read never takes the clock back. An index of no call
    // leaves the request without one.
    virtual void read(std::istream& in);

    CallSpec* getCallSpec() const { return mCallSpec; }
    const Ogre::Vector3& getPosition() const { return mPosition; }
    // The requester's character; none once the requester has gone.
    Character* getRequester() const;
    Person* getRequesterPerson() const { return mRequester.get(); }
    int32_t getFactionIndex() const;
    Faction* getFaction() const { return mFaction; }
    float getElapsed() const { return mElapsed; }
    int32_t getId() const { return mId; }

private:
    void acknowledge();
    void launchRound(const CallRound& round);
    void spawnRound(const CallRound& round);
    void report(int32_t phase) const;
    bool isPlayerFaction() const;

    GameServices* mGame = nullptr;
    Faction* mFaction = nullptr;
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    CallSpec* mCallSpec = nullptr;
    ZKT::Handle<Person> mRequester;
    float mElapsed = 0.0f;
    int32_t mId;
};
