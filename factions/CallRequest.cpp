#include "factions/CallRequest.h"

namespace {
int32_t nextCallRequestId = 0;
}

CallRequest::CallRequest() : mId(nextCallRequestId++) {}

void CallRequest::start(Game* game, Faction* faction, const Ogre::Vector3& position, const CallSpec* spec,
                        Person* person) {
    mGame = game;
    mFaction = faction;
    mPosition = position;
    mSpec = spec;
    mRequester = person;
}

void resetCallRequestIds() {
    nextCallRequestId = 0;
}
