#pragma once

#include <OgreVector.h>

#include <cstdint>

class CallSpec;
class Faction;
class Game;
class Person;

// A radio call a faction has asked for, waiting to strike.
class CallRequest {
public:
    // Takes the next id of the process-wide counter.
    CallRequest();
    virtual ~CallRequest() = default;
    CallRequest(const CallRequest&) = delete;
    CallRequest& operator=(const CallRequest&) = delete;

    int32_t getId() const { return mId; }
    // The faction's call of the specification at the position, asked for
    // by the person (none: by nobody).
    void start(Game* game, Faction* faction, const Ogre::Vector3& position, CallSpec* callSpec, Person* requester);
    Faction* getFaction() const { return mFaction; }
    const Ogre::Vector3& getTargetPosition() const { return mPosition; }
    CallSpec* getCallSpec() const { return mSpec; }
    Person* getRequesterPerson() const { return mRequester; }

private:
    int32_t mId;
    Game* mGame = nullptr;
    Faction* mFaction = nullptr;
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    CallSpec* mSpec = nullptr;
    Person* mRequester = nullptr;
};

// Ids count the requests made since the game was constructed.
void resetCallRequestIds();
