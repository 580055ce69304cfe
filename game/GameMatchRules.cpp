/*
 * Turns match settings, base ownership and player counts into soldier limits, reinforcements and
 * match results. The reinforcement pass compares living soldiers with a capacity worked out afresh
 * from the bases held and the spread of players, and closes the gap a few soldiers at a time. The
 * win check reads base owners and either reports a result through the Interaction object or starts
 * the defense timer, which the faction tick counts down. While that timer runs, winnerFactionId
 * names the faction that wins when it expires; once a winner is declared, it names that winner and
 * gameOver is set.
 */
#include "game/Game.h"

#include "app/Application.h"
#include "core/Log.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "metagame/MetaGameInterface.h"
#include "network/Interaction.h"
#include "progression/Journal.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/Platform.h"
#include "world/BlockGrid.h"

#include <cmath>

// The rules that run during a match: how many soldiers each faction may
// field, the reinforcements that top it up, and how a match is won.

namespace {

// Seconds between two soldier reinforcement passes.
const float REINFORCEMENT_INTERVAL = 3.0f;
// Below capacity by more than each step, one more soldier per pass.
const int32_t REINFORCEMENT_DEFICIT_STEP = 30;
const int32_t REINFORCEMENTS_PER_PASS = 4;
// Applied on top of the comms-disabled multiplier when the faction holds exactly one base.
const float COMMS_SINGLE_BASE_FACTOR = 0.7f;
const float FACTION_TICK_INTERVAL = 1.0f;
const float MATCH_END_COUNTDOWN = 5.0f;
const float NEXT_MATCH_DELAY = 60.0f;
// Reason codes for factionWon and factionLost. Wins and losses are numbered separately, so 0 means
// something different in each call.
const int32_t WIN_MAP_CONQUERED = 0;
const int32_t WIN_DEFENSE_TIMER = 1;
const int32_t LOSS_LAST_BASE = 0;
const int32_t LOSS_TIME_RAN_OUT = 1;

}  // namespace

// Works in three stages: a figure from one of two models, a clamp to 0, then a shift by how
// players are spread over the factions. An unknown faction, one without match settings, or a match
// without bases gets 0.
int32_t Game::getSoldierCapacity(int32_t factionIndex) const {
    const Faction* faction = objectRegistry->getFaction(factionIndex);
    // Without faction or bases the shares would divide by 0.
    if (!faction || objectRegistry->getFactions().empty() || objectRegistry->getGovernAreas().empty() ||
        factionIndex < 0 || size_t(factionIndex) >= matchSettings.factions.size())
        return 0;
    if (matchSettings.max_soldiers < 0)
        return 0;
    const FactionMatchSettings& settings = matchSettings.factions[size_t(factionIndex)];
    int32_t held = 0;
    for (const GovernArea* base : objectRegistry->getGovernAreas()) {
        if (base->getOwnerId() == factionIndex)
            ++held;
    }
    const int32_t bases = int32_t(objectRegistry->getGovernAreas().size());
    // Scales a count for a faction without comms and cuts it to a whole number. With a multiplier
    // of 0.5 and one held base, 100 becomes 100 * 0.5 * 0.7 = 35.
    auto commsStep = [&](int32_t count) {
        float multiplier = settings.comms_disabled_capacity_multiplier;
        if (held == 1)
            multiplier *= COMMS_SINGLE_BASE_FACTOR;
        return int32_t(float(count) * multiplier);
    };

    int32_t capacity = 0;
    if (!matchSettings.soldier_capacity_model) {
        // An equal split, however many bases each faction holds. The division is on integers: 400
        // soldiers over 3 factions give 133 before multiplier and offset apply.
        capacity = int32_t(float(matchSettings.max_soldiers / int32_t(objectRegistry->getFactions().size())) *
                               settings.capacity_multiplier +
                           settings.capacity_offset);
        // Applied before the comms step, so losing comms scales the vehicle bonus too.
        addVehicleCapacityBonus(capacity, factionIndex);
        if (!faction->isCommsEnabled())
            capacity = commsStep(capacity);
        if (!faction->isActive())
            capacity = 0;
    } else {
        // In this model each held base brings a share, so capacity follows the ground held.
        int32_t share = int32_t(float(matchSettings.max_soldiers / bases) * settings.capacity_multiplier);
        share = std::max(share, 0);
        if (!faction->isCommsEnabled())
            share = commsStep(share);
        if (!faction->isActive())
            share = 0;
        const float variance = matchSettings.soldier_capacity_variance;
        const int32_t low = int32_t((1.0f - variance) * float(share));
        const int32_t high = int32_t(float(share) * (1.0f + variance));
        // t runs from 0 with one base to 1 with all of them and moves the share from high to low.
        // With share 30, variance 0.5 and 11 bases, low is 15 and high 45: one base gives 45, six
        // give 6 * 30 = 180, eleven give 11 * 15 = 165. The max keeps a map with one base from
        // dividing by 0.
        const float t = float(held - 1) / float(std::max(bases - 1, 1));
        capacity = int32_t(float(held) * (float(high) + float(low - high) * t));
        capacity = int32_t(float(capacity) + settings.capacity_offset);
        addVehicleCapacityBonus(capacity, factionIndex);
    }
    if (capacity < 1)
        capacity = 0;
    // Such a faction is left out of the player counts, so countOf would read 0 for it and the
    // steps below could raise its capacity.
    if (hasZeroCapacity(factionIndex))
        return capacity;

    std::map<int32_t, int32_t> counts;
    countUserCharactersByFaction(counts);
    int32_t most = 0;
    int32_t fewest = 0;
    if (!counts.empty()) {
        // most and fewest are faction ids, not counts. Both start on an existing key, so the
        // lookups in the loop add no entry, and a tie keeps the lower id.
        most = counts.begin()->first;
        fewest = counts.begin()->first;
        for (const auto& entry : counts) {
            if (entry.second > counts[most])
                most = entry.first;
            if (entry.second < counts[fewest])
                fewest = entry.first;
        }
    }
    auto countOf = [&counts](int32_t id) {
        auto found = counts.find(id);
        return found == counts.end() ? 0 : found->second;
    };
    const int32_t own = countOf(factionIndex);
    // Soldiers make up for missing players. With 5 and 2 players, compensation 2 and reduction 1,
    // the second faction gains (5 - 2) * 2 = 6 and the first loses (5 - 2) * 1 = 3. With empty
    // counts both differences are 0.
    capacity = int32_t(float(capacity) + float(countOf(most) - own) * matchSettings.player_ai_compensation);
    capacity = int32_t(float(capacity) - float(own - countOf(fewest)) * matchSettings.player_ai_reduction);
    return std::max(capacity, 0);
}

int32_t Game::countLivingSoldiers(int32_t factionIndex) const {
    int32_t count = 0;
    for (const Person* person : objectRegistry->getPersons()) {
        if (person->getFactionId() == factionIndex && !person->isDead())
            ++count;
    }
    return count;
}

// Factions open to players are entered with 0 first, so one without players can still be found as
// the fewest. Characters of other factions are not counted.
void Game::countUserCharactersByFaction(std::map<int32_t, int32_t>& counts) const {
    counts.clear();
    for (const auto& entry : objectRegistry->getFactions()) {
        const int32_t id = entry.first;
        if (entry.second && entry.second->isActive() && !hasZeroCapacity(id) &&
            isIdInFilter(id, serverSettings.client_factions))
            counts[id] = 0;
    }
    for (const Character* character : userCharacters) {
        if (!character)
            continue;
        auto found = counts.find(character->getFactionId());
        if (found != counts.end())
            ++found->second;
    }
}

// A single allowed faction is returned at once, whatever was requested. Otherwise a valid request
// is honoured; failing that, the open faction with the fewest players is taken, the lowest id on a
// tie, or 0 when none is open.
int32_t Game::chooseUserFaction(int32_t requestedFactionId) {
    const std::vector<int32_t>& allowed = serverSettings.client_factions;
    if (allowed.size() == 1)
        return allowed.front();
    if (isIdInFilter(requestedFactionId, allowed) &&
        requestedFactionId < int32_t(objectRegistry->getFactions().size()) && !hasZeroCapacity(requestedFactionId))
        return requestedFactionId;
    std::map<int32_t, int32_t> counts;
    countUserCharactersByFaction(counts);
    if (counts.empty())
        return 0;
    int32_t chosen = counts.begin()->first;
    for (const auto& entry : counts) {
        if (entry.second < counts[chosen])
            chosen = entry.first;
    }
    return chosen;
}

void Game::updateReinforcements(float dt) {
    if (paused || slaveMode)
        return;
    reinforcementTimer -= dt;
    if (reinforcementTimer < 0.0f) {
        for (int32_t i = 0; i < int32_t(objectRegistry->getFactions().size()); ++i) {
            const int32_t living = countLivingSoldiers(i);
            const int32_t capacity = getSoldierCapacity(i);
            // living is read once per pass, so spawning here does not change the test. With
            // capacity 100 and 55 living, 55 < 100 and 55 < 70 pass but 55 < 40 fails, which makes
            // two soldiers. All four come when the deficit is above 90.
            for (int32_t n = 0; n < REINFORCEMENTS_PER_PASS; ++n) {
                if (living < capacity - n * REINFORCEMENT_DEFICIT_STEP)
                    spawnReinforcement(i);
            }
        }
        // Refilled, not added to: a long dt gives one pass and the overshoot is dropped.
        reinforcementTimer = REINFORCEMENT_INTERVAL;
    }
    // Seconds between two vehicle respawn passes and two holder passes.
    const float VEHICLE_RESPAWN_INTERVAL = 10.0f;
    const float VEHICLE_HOLDER_INTERVAL = 2.0f;
    if (matchSettings.vehicles) {
        reinforcementLongTimer -= dt;
        if (reinforcementLongTimer < 0.0f) {
            respawnVehicles();
            reinforcementLongTimer = VEHICLE_RESPAWN_INTERVAL;
        }
    }
    // Runs even when the settings switch vehicles off, unlike the respawn pass above.
    reinforcementShortTimer -= dt;
    if (reinforcementShortTimer < 0.0f) {
        updateVehicleHolders();
        reinforcementShortTimer = VEHICLE_HOLDER_INTERVAL;
    }
}

// Goes in order: report losses, look for a conquest, look for a last faction standing, then match
// the defense timer to whoever holds the capturable bases alone. With one faction nothing is
// decided.
void Game::checkWinConditions() {
    const int32_t factionCount = int32_t(objectRegistry->getFactions().size());
    if (factionCount == 1 || !objectRegistry->getInteraction())
        return;
    std::map<int32_t, int32_t> held;
    for (int32_t i = 0; i < factionCount; ++i)
        held[i] = 0;
    // -1 means no holder found yet, -2 that the owners differ. Once at -2 it stays there.
    int32_t holder = -1;
    for (const GovernArea* base : objectRegistry->getGovernAreas()) {
        const int32_t owner = base->getOwnerId();
        // Owner ids outside the faction list get an entry of their own here, which the timerOnly
        // test relies on.
        ++held[owner];
        if (base->isCapturable() && !hasZeroCapacity(owner)) {
            if (holder == -1)
                holder = owner;
            else if (holder != owner)
                holder = -2;
        }
    }

    // Only owner ids that name a faction can lose.
    for (const auto& entry : held) {
        const Faction* faction = objectRegistry->getFaction(entry.first);
        if (entry.second != 0 || !faction || !faction->isActive())
            continue;
        const size_t index = size_t(entry.first);
        if (index < matchSettings.factions.size() && matchSettings.factions[index].lose_without_bases)
            objectRegistry->getInteraction()->factionLost(entry.first, LOSS_LAST_BASE, false);
    }

    if (gameOver)
        return;
    bool timerOnly = false;
    bool decided = false;
    for (const auto& entry : held) {
        if (objectRegistry->getGovernAreas().empty() ||
            entry.second != int32_t(objectRegistry->getGovernAreas().size()))
            continue;
        if (entry.first >= 0) {
            objectRegistry->getInteraction()->factionWon(entry.first, WIN_MAP_CONQUERED, false);
            decided = true;
        } else if (entry.first < -1) {
            // An owner below -1 holding all the bases blocks both kinds of conquest win and leaves
            // the result to the timer.
            timerOnly = true;
        }
        // The counts add up to the number of bases, so no second owner can hold them all.
        break;
    }
    if (!decided && !timerOnly) {
        int32_t standing = 0;
        int32_t last = -1;
        for (int32_t i = 0; i < factionCount; ++i) {
            const Faction* faction = objectRegistry->getFaction(i);
            if (faction && faction->isActive() && !hasZeroCapacity(i)) {
                ++standing;
                last = i;
            }
        }
        if (standing == 1)
            objectRegistry->getInteraction()->factionWon(last, WIN_MAP_CONQUERED, false);
    }
    // gameOver was false above, so it is true here only if a factionWon call ended the match.
    if (!timerOnly && gameOver)
        return;

    if (matchSettings.defense_win_time_mode != 0 || !(matchSettings.defense_win_time > 0.0f))
        return;
    if (holder < 0) {
        // Nobody holds the bases alone, so a countdown for an earlier holder is called off.
        if (winnerFactionId != -1)
            objectRegistry->getInteraction()->setGameTimer(-1.0f, -1, true, false);
    } else if (holder != winnerFactionId) {
        // Starts when the holder changes; while winnerFactionId already equals it, the countdown
        // goes on undisturbed. The message below reads winTimer, so this call has to come first.
        objectRegistry->getInteraction()->setGameTimer(matchSettings.defense_win_time, holder, false, false);
        const Faction* faction = objectRegistry->getFaction(holder);
        Interaction::Replacements replacements;
        replacements.push_back({"%faction_name", faction ? faction->getSecondName() : std::string()});
        replacements.push_back({"%time_left", std::to_string(int32_t(std::lround(winTimer)))});
        objectRegistry->getInteraction()->showMessage(
            true, "defense timer started", -1, Ogre::Vector3(-1.0f, -1.0f, -1.0f), 1.0f, replacements, nullptr, false);
        winTimer -= 1.0f;
    }
}

// Two clocks share this method: the match timer that ends in a win, and a one-second tick that
// drives bases, borders and faction knowledge. In slave mode both still run, but results, capture
// and knowledge are left alone.
void Game::updateFactionsAndWinTimer(float dt) {
    if (paused)
        return;
    // Takes the application's step time, not dt, and only in calls where updatesThisFrame is 0.
    // winTimer must be above 0 on entry, so an expiry is handled once.
    if (updatesThisFrame == 0 && winTimer > 0.0f && winTimerRunning) {
        winTimer -= application() ? application()->timeSinceLastStep() : 0.0f;
        if (!slaveMode && winTimer <= 0.0f && objectRegistry->getInteraction()) {
            // Losers are reported before the winner. With a negative winner id no faction is told
            // that it lost.
            if (winnerFactionId >= 0) {
                for (const auto& entry : objectRegistry->getFactions()) {
                    if (entry.first != winnerFactionId)
                        objectRegistry->getInteraction()->factionLost(entry.first, LOSS_TIME_RAN_OUT, false);
                }
            }
            objectRegistry->getInteraction()->factionWon(winnerFactionId, WIN_DEFENSE_TIMER, false);
        }
    }

    winTimerStep -= dt;
    if (winTimerStep >= 0.0f)
        return;
    for (auto& entry : objectRegistry->getFactions())
        entry.second->updateCapturableBases();
    for (size_t i = 0; i < objectRegistry->getGovernAreas().size(); ++i) {
        if (!slaveMode)
            objectRegistry->getGovernAreas()[i]->updateCapture(FACTION_TICK_INTERVAL);
        objectRegistry->getGovernAreas()[i]->updateCountdown(FACTION_TICK_INTERVAL);
    }
    updateBorders();
    if (!slaveMode) {
        for (auto& entry : objectRegistry->getFactions())
            entry.second->updateKnowledge();
        // Relies on the knowledge refreshed just above. In each block a faction with known
        // soldiers gets the sum of the others: counts 3, 2 and 0 total 5, so the first gets 2, the
        // second 3 and the third 0.
        const int32_t blockCount = int32_t(blockGrid->getWorldBlocks().size());
        for (int32_t block = 0; block < blockCount; ++block) {
            int32_t total = 0;
            for (const auto& entry : objectRegistry->getFactions())
                total += entry.second->getKnownSoldierCount(block);
            for (auto& entry : objectRegistry->getFactions()) {
                const int32_t own = entry.second->getKnownSoldierCount(block);
                entry.second->setEnemyContactCount(block, own >= 1 ? total - own : 0);
            }
        }
    }
    winTimerStep = FACTION_TICK_INTERVAL;
    for (auto& entry : objectRegistry->getFactions())
        entry.second->updateCallRequests(FACTION_TICK_INTERVAL);
}

// Stores the result before calling out, so the metagame and the journal find the match already
// ended. A negative id ends the match without starting matchEndCountdown.
void Game::declareWinner(int32_t factionId) {
    gameOver = true;
    winnerFactionId = factionId;
    winTimer = -1.0f;
    winTimerRunning = false;
    const int kind = application() ? application()->gameKind() : Application::GAME_KIND_LOBBY;
    if (kind != Application::GAME_KIND_LOBBY && factionId >= 0)
        matchEndCountdown = MATCH_END_COUNTDOWN;
    if (!isClient())
        saveUserProfiles();
    if (MetaGameInterface* metaGame = getMetaGameInterface())
        metaGame->sendMatchResultEvent();
    if (journal)
        journal->onMatchEnd();
    if (kind == Application::GAME_KIND_QUICK_MATCH && isServer())
        nextMatchCountdown = NEXT_MATCH_DELAY;
}
