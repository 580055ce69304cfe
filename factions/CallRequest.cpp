#include "factions/CallRequest.h"

namespace {
int32_t nextCallRequestId = 0;
}

CallRequest::CallRequest() : mId(nextCallRequestId++) {}

void CallRequest::start(Game* game, Faction* faction, const Ogre::Vector3& position, CallSpec* callSpec,
                        Person* requester) {
    mGame = game;
    mFaction = faction;
    mPosition = position;
    mSpec = callSpec;
    mRequester = requester;
}

void resetCallRequestIds() {
    nextCallRequestId = 0;
}
