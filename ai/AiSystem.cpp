/*
 * Creates, steps and destroys the AI objects of soldiers and commanders. Elapsed time gathers in
 * two accumulators, which update spends in fixed steps, fighters before commanders. Adding an AI
 * sets it up fully before it enters its list; removing a fighter settles his squad first, while
 * his AI still exists.
 */
#include "ai/AiSystem.h"

#include "ai/FighterAi.h"
#include "factions/CommanderAi.h"
#include "factions/TeamInfo.h"
#include "game/facets/GameServices.h"
#include "world/ObjectRegistry.h"

#include <algorithm>

AiSystem::~AiSystem() {
    deleteFighterAis();
    for (CommanderAi* commander : mCommanders)
        delete commander;
    mCommanders.clear();
}

void AiSystem::update(float dt) {
    // Time passed while disabled is not gathered, so enabling again brings no burst of steps to
    // catch up.
    if (!mEnabled)
        return;
    mFighterTime += dt;
    mCommanderTime += dt;
    while (mFighterTime >= FIGHTER_STEP) {
        // By index, re-reading the size: a step may add or remove fighters.
        for (size_t i = 0; i < mFighters.size(); ++i)
            mFighters[i]->update(FIGHTER_STEP);
        // The remainder carries over: a dt of 0.2 from zero runs two fighter steps and leaves
        // about 0.02.
        mFighterTime -= FIGHTER_STEP;
    }
    while (mCommanderTime >= COMMANDER_STEP) {
        for (size_t i = 0; i < mCommanders.size(); ++i)
            mCommanders[i]->update(COMMANDER_STEP);
        mCommanderTime -= COMMANDER_STEP;
    }
}

void AiSystem::forceUpdate() {
    // Raises the time to one step but keeps a larger backlog, so even an update with a dt of 0
    // runs a pass.
    mFighterTime = std::max(mFighterTime, FIGHTER_STEP);
    mCommanderTime = std::max(mCommanderTime, COMMANDER_STEP);
}

void AiSystem::addFighterAi(CharacterControl* control, Character* character) {
    FighterAi* ai = new FighterAi();
    ai->setup(mGame, this);
    ai->setControl(control);
    ai->attachCharacter(character);
    mFighters.push_back(ai);
}

void AiSystem::addCommanderAi(FactionController* controller, Faction* faction) {
    CommanderAi* commander = new CommanderAi();
    commander->init(mGame, this);
    commander->setController(controller);
    commander->setFaction(faction);
    mCommanders.push_back(commander);
}

void AiSystem::removeFighterAi(Character* character) {
    auto found = std::find_if(mFighters.begin(), mFighters.end(),
                              [character](const FighterAi* ai) { return ai->getCharacter() == character; });
    if (found == mFighters.end())
        return;
    FighterAi* ai = *found;
    // These calls must leave mFighters unchanged, as found still points into it.
    if (TeamInfo* team = ai->getTeamInfo()) {
        if (team->getLeader() == character)
            mGame->getRegistry().deleteTeamInfo(team);
        else
            team->removeMember(character);
    }
    // Erased before the delete, so that nothing met while the tree exits
    // finds a half-destroyed AI in the list.
    mFighters.erase(found);
    delete ai;
}

bool AiSystem::hasFighterAi(const Character* character) const {
    return findFighterAi(character) != nullptr;
}

FighterAi* AiSystem::findFighterAi(const Character* character) const {
    for (FighterAi* ai : mFighters) {
        if (ai->getCharacter() == character)
            return ai;
    }
    return nullptr;
}

CommanderAi* AiSystem::getCommanderAi(int index) const {
    // A negative index turns into a huge size_t and so fails the range check of at().
    return mCommanders.at(size_t(index));
}

void AiSystem::deleteFighterAis() {
    for (FighterAi* ai : mFighters)
        delete ai;
    mFighters.clear();
}
