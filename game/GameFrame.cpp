/*
 * Advances the battle and routes keyboard and mouse input between the HUD and the input handler.
 * tick() serves the network host, input and AI, while update() moves the world through one step,
 * from teams and blocks to items, rewards and statistics. Both consult paused, which stops much of
 * the simulation but not the network, the HUD or sound, and slaveMode, which leaves out periodic
 * jobs such as team updates and profile saving. Those jobs share one pattern: a member timer loses
 * dt on each step, and once it falls below zero the job runs and the timer is set again.
 */
#include "game/Game.h"

#include "ai/AiSystem.h"
#include "app/Application.h"
#include "app/Settings.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/GameInputHandler.h"
#include "app/headless/VisualEffectSystemInterface.h"
#include "app/headless/VisualHudInterface.h"
#include "app/headless/VisualManagerInterface.h"
#include "core/physics/ParticleSystem.h"
#include "factions/TeamInfo.h"
#include "metagame/MetaGameInterface.h"
#include "network/Host.h"
#include "network/Interaction.h"
#include "progression/ProfileManager.h"
#include "progression/ProfileServer.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/Fog.h"
#include "world/Platform.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <OgreMath.h>

#include <algorithm>
#include <cmath>

// A game with a network host cannot be paused: on is then taken as false, so a call made while
// paused resumes the game. Asking for the state already in force sends no event.
void Game::setPaused(bool on) {
    bool value = networkHost ? false : on;
    if (value == paused) {
        return;
    }
    paused = value;
    // The flag is already changed here, so whatever handles the event reads the new state.
    if (MetaGameInterface* metaGame = getMetaGameInterface()) {
        metaGame->sendPauseEvent();
    }
}

void Game::frameUpdate(float frameTime) {
    if (visualManager) {
        visualManager->frameStarted(frameTime);
    }
    // update() raises this by one per step, so it tells how many steps ran since the frame began.
    updatesThisFrame = 0;
}

void Game::preTick() {
    for (size_t i = 0; i < objectRegistry->getCharacters().size(); ++i) {
        objectRegistry->getCharacters()[i]->restoreButtons();
    }
}

// The host is served on every tick, paused or not. Input starts with the second tick and also runs
// while paused; the AI needs an unpaused game.
void Game::tick(float dt) {
    sectionTimers[SECTION_TICK].begin();
    if (networkHost) {
        networkHost->update(dt);
        if (ProfileServer::Client* profileServer = profileManager->getProfileServer()) {
            profileServer->pump();
        }
        // The HUD hears of the end before stopOnline() takes the online state down.
        if (networkHost->isTerminated()) {
            if (hud) {
                hud->onlineStopped();
            }
            stopOnline(false);
        }
    }
    // The first tick ends after the network part: no input, no AI, and no frame state sent. The
    // section timer is closed here too, because every begin() needs its end() on each way out.
    if (firstTick) {
        firstTick = false;
        sectionTimers[SECTION_TICK].end();
        return;
    }
    if (inputHandler) {
        inputHandler->step(dt);
    }
    if (!paused) {
        if (objectRegistry->getAiSystem()) {
            objectRegistry->getAiSystem()->update(dt);
        }
        // Every two seconds each character with a team is told the team's present size. The figure
        // can therefore lag behind a change in membership by about that long.
        if (!slaveMode) {
            squadSizeTimer -= dt;
            if (squadSizeTimer < 0.0f) {
                for (size_t i = 0; i < objectRegistry->getCharacters().size(); ++i) {
                    Character* character = objectRegistry->getCharacters()[i];
                    if (objectRegistry->hasTeamInfo(character)) {
                        character->setSquadMemberCount(
                            int32_t(objectRegistry->getOrCreateTeamInfo(character)->getMembers().size()));
                    }
                }
                squadSizeTimer = 2.0f;
            }
        }
    }
    // The pointer is tested afresh, since stopOnline() may have run since the test at the top of
    // the tick.
    if (networkHost) {
        networkHost->sendFrameState();
    }
    sectionTimers[SECTION_TICK].end();
}

void Game::update(float dt) {
    ApplicationMode::update(dt);
    latchControls();
    updateTeams(dt);
    if (hud) {
        hud->update(dt);
    }
    sectionTimers[SECTION_UPDATE_START].begin();
    sectionTimers[SECTION_UPDATE_START].end();
    if (effectSystem) {
        effectSystem->update(dt);
    }
    // A negative value means that no countdown runs. The last subtraction takes it below zero,
    // where it stays until it is set again.
    if (matchEndCountdown >= 0.0f) {
        matchEndCountdown -= dt;
    }
    sectionTimers[SECTION_VEHICLES].begin();
    updateVehicles(dt);
    sectionTimers[SECTION_VEHICLES].end();

    if (!paused) {
        bool userChangedBlock = updateCharacterBlocks();
        // In map mode the blocks around the view point are activated on every step, and the
        // inactive ones get no update. Otherwise activation waits until a user's character has
        // changed block.
        if (mapMode) {
            activateBlocksAround(blockGrid->getBlockAt(viewPoint), nullptr);
            for (size_t i = 0; i < blockGrid->getWorldBlocks().size(); ++i) {
                if (blockGrid->isBlockActive(i) && blockGrid->hasBlockFlag(i, BlockGrid::BLOCK_BUSY)) {
                    blockGrid->getWorldBlocks()[i]->updateActive(dt);
                }
            }
        } else {
            if (userChangedBlock) {
                activateBlocksAround(nullptr, nullptr);
            }
            for (size_t i = 0; i < blockGrid->getWorldBlocks().size(); ++i) {
                if (blockGrid->isBlockActive(i) && blockGrid->hasBlockFlag(i, BlockGrid::BLOCK_BUSY)) {
                    blockGrid->getWorldBlocks()[i]->updateActive(dt);
                }
            }
            if (!slaveMode) {
                // Inactive blocks are simulated coarsely: one call worth two seconds in place of
                // many small steps.
                inactiveBlockTimer -= dt;
                if (inactiveBlockTimer < 0.0f) {
                    for (size_t i = 0; i < blockGrid->getWorldBlocks().size(); ++i) {
                        if (blockGrid->isBlockActive(i)) {
                            continue;
                        }
                        WorldBlock* block = blockGrid->getWorldBlocks()[i];
                        block->updateInactive(2.0f);
                        const std::vector<VirtualCharacter*>& leaders = block->getVirtualLeaders();
                        size_t index = 0;
                        // The list is the block's own and can shrink during the loop. With leaders
                        // A, B and C, if A leaves, index stays 0 and whoever stands there now is
                        // handled next.
                        while (index < leaders.size()) {
                            VirtualCharacter* leader = leaders[index];
                            changeVirtualCharacterBlock(leader);
                            // A leader that left the block took its place in the list.
                            if (index < leaders.size() && leaders[index] == leader) {
                                ++index;
                            }
                        }
                    }
                    // Adding instead of assigning keeps the overshoot: a timer at -0.04 becomes
                    // 1.96, so the rounds stay two seconds apart on average.
                    inactiveBlockTimer += 2.0f;
                }
            }
        }
    }

    sectionTimers[SECTION_PARTICLES].begin();
    if (!paused) {
        if (bodyParticles) {
            bodyParticles->update(dt);
        }
        if (itemParticles) {
            itemParticles->update(dt);
        }
    }
    // Unlike the body and item particles above, this system also runs while the game is paused.
    if (particleSystem()) {
        particleSystem()->update(dt);
    }
    if (!paused) {
        blockGrid->expireCombatEvents(dt);
    }
    updateFactionsAndWinTimer(dt);
    updateBullets(dt);
    sectionTimers[SECTION_PARTICLES].end();

    sectionTimers[SECTION_ITEMS].begin();
    updateItems(dt);
    if (visualManager) {
        visualManager->update(dt);
    }
    // The angle is put back before each updateDayCycle(), so the time of day stands still on the
    // map. At 0.7 pi the night share is about 0.21, which is bright daylight.
    if (mapMode) {
        dayAngle = 0.7f * Ogre::Math::PI;
    }
    updateDayCycle(dt);
    Fog* fog = blockGrid->getFog();
    if (!paused && fog) {
        fog->update(dt);
    }
    updateReinforcements(dt);
    if (!paused) {
        if (!slaveMode) {
            // Once a minute each user's living character with an authority of at least 0.2 is
            // rewarded. The timer starts again even when nobody qualified.
            stayingAliveTimer -= dt;
            if (stayingAliveTimer < 0.0f) {
                const RewardPair& reward = contentTables->getRewardConfig().getReward(RewardConfig::STAYING_ALIVE);
                for (size_t i = 0; i < userCharacters.size(); ++i) {
                    Character* character = userCharacters[i];
                    if (character && !character->isDead() && character->getAuthority() >= 0.2f &&
                        objectRegistry->getInteraction()) {
                        objectRegistry->getInteraction()->giveReward(character, reward, false);
                    }
                }
                stayingAliveTimer = 60.0f;
            }
        }
        if (networkHost) {
            networkHost->sendInteractionStreams();
        }
    }
    if (auralManager) {
        auralManager->update(dt);
    }
    updateServerListReport(dt);
    if (!paused) {
        // Statistics advance in whole seconds, not by dt. Those of the factions freeze once the
        // game is over, while the users' go on.
        statsTimer -= dt;
        if (statsTimer < 0.0f) {
            for (UserStats& stats : userStats) {
                stats.update(1.0f);
            }
            for (UserStats& stats : userMatchStats) {
                stats.update(1.0f);
            }
            if (summaryStats) {
                summaryStats->update(1.0f);
            }
            if (!gameOver) {
                for (UserStats& stats : factionStats) {
                    stats.update(1.0f);
                }
            }
            statsTimer = 1.0f;
        }
    }
    if (messageSuppressionTimer > 0.0f) {
        messageSuppressionTimer -= dt;
    }
    cleanUpBodies(dt);
    updateProfileSaving(dt);
    // Zero or less means that no restart is pending, so the match restarts once, on the step that
    // takes the countdown from above zero to zero or below. A pause holds it.
    if (!paused && nextMatchCountdown > 0.0f) {
        nextMatchCountdown -= dt;
        if (nextMatchCountdown <= 0.0f) {
            // The copy keeps the argument apart from the member, which a restart may rewrite while
            // still reading its settings.
            MatchSettings settings = matchSettings;
            restartMatch(settings);
        }
    }
    if (clientReconnectDelay > 0.0f) {
        clientReconnectDelay -= dt;
    }
    // What this step queued for the peers goes out together.
    if (networkHost) {
        networkHost->flush();
    }
    sectionTimers[SECTION_ITEMS].end();
    ++updatesThisFrame;
}

void Game::latchControls() {
    for (size_t i = 0; i < objectRegistry->getCharacters().size(); ++i) {
        objectRegistry->getCharacters()[i]->stepButtons();
    }
}

// Teams advance by a fixed 0.1 at most once per call, whatever dt was. In a client application
// they are updated only while isClient() holds.
void Game::updateTeams(float dt) {
    if (paused || slaveMode) {
        return;
    }
    if (application() && application()->gameKind() == Application::GAME_KIND_CLIENT && !isClient()) {
        return;
    }
    teamUpdateTimer -= dt;
    if (teamUpdateTimer < 0.0f) {
        for (auto& entry : objectRegistry->getTeamInfos()) {
            entry.second->update(0.1f);
        }
        teamUpdateTimer = 0.1f;
    }
}

// The angle runs from 0 at midnight through pi at noon to 2 pi. While paused it stands still, but
// light and sound are still told of it.
void Game::updateDayCycle(float dt) {
    float previousAngle = dayAngle;
    if (!paused) {
        // A duration of zero or less stops the clock and avoids the division. With 1200, a full
        // turn takes 1200 seconds.
        float rate = dayDuration > 0.0f ? 2.0f * Ogre::Math::PI / dayDuration : 0.0f;
        dayAngle += rate * dt;
        // One subtraction is enough as long as a single step is shorter than a whole day.
        if (dayAngle > 2.0f * Ogre::Math::PI) {
            dayAngle -= 2.0f * Ogre::Math::PI;
        }
    }
    // The cosine is mapped to a night share: angle 0 gives 1, half pi gives 0.5 and pi gives 0.
    // The ambient colour is blended by that share.
    float night = float((std::cos(double(dayAngle)) + 1.0) * 0.5);
    Ogre::ColourValue ambient = dayColour + (nightColour - dayColour) * night;
    if (visualManager) {
        visualManager->setDayLighting(ambient, dayAngle, dt);
    }
    if (auralManager) {
        auralManager->dayTimeChanged(previousAngle, dayAngle, false);
    }
}

// Every two seconds, starts the removal of just enough bodies to bring the count down to the
// threshold, taking them from the front of the character list.
void Game::cleanUpBodies(float dt) {
    if (paused) {
        return;
    }
    bodyCleanupTimer -= dt;
    if (bodyCleanupTimer >= 0.0f) {
        return;
    }
    // The living count too; only bodies whose removal already runs are left out. With 45 counted
    // and a threshold of 40, up to five removals start.
    int32_t count = 0;
    for (const Character* character : objectRegistry->getCharacters()) {
        if (!character->isBodyRemovalCounting()) {
            ++count;
        }
    }
    const int32_t threshold = settings->cleanUpBodiesThreshold();
    for (size_t i = 0; i < objectRegistry->getCharacters().size() && count > threshold; ++i) {
        Character* character = objectRegistry->getCharacters()[i];
        // A user's current character is spared even when dead, as are bodies still moving. If too
        // few qualify, the count stays above the threshold until a later round.
        if (!character->isDeadBodyAtRest() ||
            std::find(userCharacters.begin(), userCharacters.end(), character) != userCharacters.end()) {
            continue;
        }
        character->startBodyRemoval();
        --count;
    }
    bodyCleanupTimer = 2.0f;
}

// A body a player left (he respawned or left) takes room of the players'
// next soldiers until it is removed. Past half their limit it starts its
// removal at once, so that they do not wait for it long (the clean-up
// waits for a body to lie still, and for the battle to be crowded).
void Game::leaveUserBody(Character& body) {
    // The mark makes repeated calls harmless to the count: each body enters playerBodies once.
    if (body.isLeftByPlayer())
        return;
    body.setLeftByPlayer(true);
    ++playerBodies;
    // Were the limit 10, the fifth body would give 10 > 10 and wait, and the sixth 12 > 10 and
    // start its removal.
    if (!body.isBodyRemovalCounting() && !body.isReadyForRemoval() && 2 * playerBodies > PLAYER_BODY_LIMIT)
        body.startBodyRemoval();
}

// leaveUserBody() does not stop counting at the limit, so the difference can be negative and is
// cut off at zero.
int32_t Game::getPlayerSoldierRoom() const { return std::max(PLAYER_BODY_LIMIT - playerBodies, 0); }

void Game::updateProfileSaving(float dt) {
    if (paused || slaveMode) {
        return;
    }
    profileSaveTimer -= dt;
    // saveUserProfiles() sets the timer again itself, so a save asked for elsewhere also puts off
    // the next automatic one by 120 seconds.
    if (profileSaveTimer < 0.0f) {
        saveUserProfiles();
    }
}

void Game::saveUserProfiles() {
    for (size_t machineId = 0; machineId < userInitData.size(); ++machineId) {
        const UserInitData& data = userInitData[machineId];
        // Both lists are indexed by machine id, and userCharacters may be the shorter one.
        if (!data.isActive() || machineId >= userCharacters.size()) {
            continue;
        }
        Character* character = userCharacters[machineId];
        if (character && character->getPerson()) {
            profileManager->saveProfile(ProfileKey(data.name, int32_t(machineId)), character->getPerson());
        }
    }
    profileManager->onProfilesSaved();
    profileSaveTimer = 120.0f;
}

// A platform is listed in every block its shape touches, so one lying across a border belongs to
// several.
void Game::addPlatformToBlocks(Platform* platform) {
    for (WorldBlock* block : blockGrid->getWorldBlocks()) {
        if (platform->touchesBox(block->getBox())) {
            block->addPlatform(platform);
        }
    }
}

void Game::renderUpdate(float) {
    // The server has no render step; the visual pass has nothing to draw.
    updateWaterPresence();
}

// An open dialog, chat or map gets the key before the input handler does. Otherwise the HUD gets
// only what the handler left, so it sees a key at most once. The key counts as handled in every
// case.
bool Game::keyPressed(const KeyEvent& event) {
    bool hudFocus = hud && (hud->isDialogOpen() || hud->isChatOpen() || hud->isMapOpen());
    if (hudFocus && hud->keyPressed(event)) {
        return true;
    }
    if (inputHandler && inputHandler->keyPressed(event)) {
        return true;
    }
    if (hud && !hudFocus) {
        hud->keyPressed(event);
    }
    return true;
}

// Focus is judged anew at release. If the press closed a dialog, the release may go to the input
// handler, which never saw the press.
bool Game::keyReleased(const KeyEvent& event) {
    bool hudFocus = hud && (hud->isDialogOpen() || hud->isChatOpen() || hud->isMapOpen());
    if (hudFocus && hud->keyReleased(event)) {
        return true;
    }
    if (inputHandler && inputHandler->keyReleased(event)) {
        return true;
    }
    if (hud && !hudFocus) {
        hud->keyReleased(event);
    }
    return true;
}

// The mouse goes to the HUD first, with no question of focus, and the result is false when neither
// side takes the event.
bool Game::mousePressed(const MouseEvent& event) {
    if (hud && hud->mousePressed(event)) {
        return true;
    }
    return inputHandler && inputHandler->mousePressed(event);
}

bool Game::mouseReleased(const MouseEvent& event) {
    if (hud && hud->mouseReleased(event)) {
        return true;
    }
    return inputHandler && inputHandler->mouseReleased(event);
}
