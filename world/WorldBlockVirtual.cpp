/*
 * Runs the soldiers of a world block while the block is inactive: it groups them into teams, lets
 * them fight by dice rolls once a second and takes the dead out of the lists. updateInactive
 * drives it all: teams are rebuilt first, then combat runs if two factions are present, then the
 * leaders are updated. mVirtualCharacters holds the soldiers, mVirtualTeams maps a leader to his
 * members and mVirtualLeaders lists the leaders in update order, so a change to one must be
 * matched in the others. A kill travels from runCombatPass through killInCombat and, once the
 * death has been reported, to the code that deletes the soldier and his person. The team queries
 * also answer for an active block, using its full characters instead.
 */
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include "app/Settings.h"
#include "config/CharacterAiSpec.h"
#include "config/RewardConfig.h"
#include "config/SoldierGroup.h"
#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "core/StringUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/VehicleSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "factions/TeamInfo.h"
#include "game/facets/GameServices.h"
#include "game/facets/MetaGameEvents.h"
#include "items/Vehicle.h"
#include "network/Interaction.h"
#include "progression/UserStats.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterOrder.h"
#include "soldiers/Person.h"
#include "world/VirtualCharacter.h"

#include <algorithm>

namespace {

const float COMBAT_PASS_INTERVAL = 1.0f;
const float BASE_COMBAT_NOTICE_INTERVAL = 2.0f;
const float BASE_COMBAT_NOTICE_CHANCE = 0.3f;
// A soldier on foot hits with 0.4 * 0.2 = 0.08, or 8 percent of the combat passes, before the
// govern area's modifier is applied.
const float FOOT_FIRE_CHANCE = 0.4f;
const float FOOT_HIT_CHANCE = 0.2f;
const float ONE_WEAPON_FIRE_CHANCE = 0.8f;
const float VIRTUAL_VEHICLE_DAMAGE = 0.7f;
// Share of the clean-up bodies threshold above which a block drops its
// dead virtual soldiers.
const float DEAD_VIRTUAL_SHARE = 0.111f;
const int32_t TEAM_REBUILD_EVERY = 2;
// The settings' default, for a game without settings.
const int32_t DEFAULT_CLEAN_UP_BODIES_THRESHOLD = 20;
const int32_t VEHICLE_ROLE_CLASS = 3;
const int32_t ORDER_CLASS_MOVE = 2;
const int32_t ORDER_CLASS_HOLD = 1;

bool hasDriverAndGunner(const Vehicle* vehicle) {
    return vehicle && vehicle->getSpec() && vehicle->getSpec()->hasDriverAndGunner();
}

// Drivable vehicles first, those with driver and gunner before the others,
// then by authority.
bool compareVirtualLeaders(const VirtualCharacter* a, const VirtualCharacter* b) {
    // The vehicle outweighs rank: a driver with authority 0.1 sorts ahead of a soldier on foot
    // with 0.9. rebuildVirtualTeams depends on this order, because it lets soldiers join only
    // someone placed before them.
    const bool aDrives = a->isInDrivableVehicle();
    const bool bDrives = b->isInDrivableVehicle();
    if (aDrives != bDrives) {
        return aDrives;
    }
    if (aDrives) {
        const bool aFull = hasDriverAndGunner(a->getVehicle());
        const bool bFull = hasDriverAndGunner(b->getVehicle());
        if (aFull != bFull) {
            return aFull;
        }
    }
    return a->getPerson()->getAuthority() > b->getPerson()->getAuthority();
}

// Null when the person has no soldier group, so callers must supply their own defaults.
const CharacterAiSpec* aiParameters(const VirtualCharacter* character) {
    const SoldierGroup* group = character->getPerson()->getSoldierGroup();
    return group ? group->getCharacterAiSpec() : nullptr;
}

std::string bitText(bool value) {
    return value ? "1" : "0";
}

}  // namespace

// The grid and registry pointers are taken from the game here, so they have to change together
// with it. A null game clears them all.
void WorldBlock::setGame(GameServices* game) {
    mGame = game;
    mGrid = game ? &game->getBlockGrid() : nullptr;
    mRegistry = game ? &game->getRegistry() : nullptr;
    mMatch = game;
}

// The map lookup with brackets creates an empty team, so a leader without members still counts as
// a leader wherever mVirtualTeams is searched. The list is not checked for duplicates: adding a
// leader twice would update him twice per tick.
void WorldBlock::addVirtualLeader(VirtualCharacter* leader) {
    if (mVirtualTeams.find(leader) == mVirtualTeams.end()) {
        mVirtualTeams[leader];
    }
    mVirtualLeaders.push_back(leader);
}

// Creates the team if it is missing but does not list the leader. Call addVirtualLeader for him
// first, or updateInactive would pass him over.
void WorldBlock::addVirtualTeamMember(VirtualCharacter* leader, VirtualCharacter* member) {
    mVirtualTeams[leader].push_back(member);
}

// Returns a copy, so the caller may keep it across changes to the teams. Asking for someone who
// leads no team counts as a broken invariant: the block's state is logged and the game stops in
// fatalError.
std::vector<VirtualCharacter*> WorldBlock::getVirtualTeamMembers(VirtualCharacter* leader) const {
    auto team = mVirtualTeams.find(leader);
    if (team != mVirtualTeams.end()) {
        return team->second;
    }
    Person* person = leader->getPerson();
    log("going to crash");
    log("this worldblock=" + addressText(this));
    log("leader worldblock=" + addressText(person ? person->getWorldBlock() : nullptr));
    log("active=" + bitText(mActive));
    log("leader=" + addressText(leader) + " person=" + addressText(person) + " dead=" + bitText(leader->isDead()));
    log("virtual characters:");
    for (size_t i = 0; i < mVirtualCharacters.size(); ++i) {
        log("i=" + std::to_string(i) + " virtual character=" + addressText(mVirtualCharacters[i]) +
            " person=" + addressText(mVirtualCharacters[i]->getPerson()));
    }
    log("virtual teams:");
    for (const auto& entry : mVirtualTeams) {
        log("leader = " + addressText(entry.first) + " person=" + addressText(entry.first->getPerson()));
        for (const VirtualCharacter* member : entry.second) {
            log("  member = " + addressText(member) + " person=" + addressText(member->getPerson()));
        }
    }
    log("virtual leaders:");
    for (const VirtualCharacter* listed : mVirtualLeaders) {
        log("  leader = " + addressText(listed) + " person=" + addressText(listed->getPerson()));
    }
    log("characters:");
    log("CHECK: getting virtual members for a leader that doesn't exist");
    fatalError();
}

// Counts the leader himself, hence the + 1 on both paths: three members give 4. The person must be
// in this block, otherwise the call ends in fatalError.
int32_t WorldBlock::getTeamSize(Person* person) const {
    if (mActive) {
        for (Character* character : mCharacters) {
            if (character->getPerson() != person) {
                continue;
            }
            // Checked first because getOrCreateTeamInfo would otherwise hide a missing team by
            // making a new one.
            if (!mGame->getRegistry().hasTeamInfo(character)) {
                log("CHECK: size of team -- character found, team info not found");
                fatalError();
            }
            return int32_t(mGame->getRegistry().getOrCreateTeamInfo(character)->getMembers().size()) + 1;
        }
    } else {
        for (VirtualCharacter* character : mVirtualCharacters) {
            if (character->getPerson() != person) {
                continue;
            }
            auto team = mVirtualTeams.find(character);
            // In an inactive block a soldier who leads nobody yields 1 rather than an error.
            return (team != mVirtualTeams.end() ? int32_t(team->second.size()) : 0) + 1;
        }
    }
    log("CHECK: get size of team for leader, leader not found in world block");
    fatalError();
}

// Appends to both vectors without clearing them. Faction, order class and death are checked on the
// leader only; his members follow him whatever their own state. The members end up in one flat
// list that doesn't tell whose they are.
void WorldBlock::collectSquadPersons(int32_t factionId, int32_t orderClass, std::vector<Person*>& leaders,
                                     std::vector<Person*>& members) const {
    if (mActive) {
        const TeamInfoTable& teams = mGame->getRegistry().getTeamInfos();
        for (Character* character : mCharacters) {
            Person* person = character->getPerson();
            if (!person || character->isDead() || person->getFactionId() != factionId ||
                person->getOrderClass() != orderClass) {
                continue;
            }
            // mCharacters holds members as well as leaders; having an entry in the team table is
            // what marks a leader here.
            auto team = teams.find(character);
            if (team == teams.end()) {
                continue;
            }
            leaders.push_back(person);
            for (Character* member : team->second->getMembers()) {
                if (member->getPerson()) {
                    members.push_back(member->getPerson());
                }
            }
        }
        return;
    }
    for (VirtualCharacter* leader : mVirtualLeaders) {
        Person* person = leader->getPerson();
        if (leader->isDead() || person->getFactionId() != factionId || person->getOrderClass() != orderClass) {
            continue;
        }
        leaders.push_back(person);
        auto team = mVirtualTeams.find(leader);
        if (team == mVirtualTeams.end()) {
            continue;
        }
        for (VirtualCharacter* member : team->second) {
            members.push_back(member->getPerson());
        }
    }
}

// Mode 0 picks the living soldiers of the given faction, mode 1 those of all other factions. Any
// other mode is fatal.
std::vector<VirtualCharacter*> WorldBlock::getVirtualCharactersByRelation(int32_t factionId, int32_t mode) const {
    if (mode != 0 && mode != 1) {
        log("ERROR, querying virtual characters with any membership");
        fatalError();
    }
    std::vector<VirtualCharacter*> found;
    for (VirtualCharacter* character : mVirtualCharacters) {
        if (character->isDead()) {
            continue;
        }
        // Both comparisons must agree. For faction 1 and mode 1, a soldier of faction 2 gives
        // false == false and is taken, while one of faction 1 gives true == false and is left out.
        if ((character->getFactionId() == factionId) == (mode == 0)) {
            found.push_back(character);
        }
    }
    return found;
}

// Builds the teams from scratch, faction by faction. Members of mounted teams are first taken off
// their vehicles, then the lists are cleared, the living are sorted by compareVirtualLeaders and
// squads are formed from the bottom of that order. Dead soldiers get no place in the new teams.
void WorldBlock::rebuildVirtualTeams() {
    mTeamRebuildRequested = false;
    // The old leaders are copied because the list is cleared below, and the last loop still needs
    // to know who led before.
    const std::vector<VirtualCharacter*> previousLeaders = mVirtualLeaders;
    for (VirtualCharacter* leader : previousLeaders) {
        if (!leader->getVehicle()) {
            continue;
        }
        auto team = mVirtualTeams.find(leader);
        if (team == mVirtualTeams.end()) {
            continue;
        }
        for (VirtualCharacter* member : team->second) {
            if (member->getVehicle()) {
                member->setVehicle(nullptr);
            }
        }
    }
    mVirtualLeaders.clear();
    mVirtualTeams.clear();

    std::vector<VirtualCharacter*> soldiers;
    for (const auto& entry : mGame->getRegistry().getFactions()) {
        const int32_t factionId = entry.first;
        soldiers.clear();
        for (VirtualCharacter* character : mVirtualCharacters) {
            if (!character->isDead() && character->getFactionId() == factionId) {
                soldiers.push_back(character);
            }
        }
        std::sort(soldiers.begin(), soldiers.end(), compareVirtualLeaders);

        // Soldiers that must lead on their own come out of the list first.
        for (auto it = soldiers.begin(); it != soldiers.end();) {
            VirtualCharacter* soldier = *it;
            const Vehicle* vehicle = soldier->getVehicle();
            const CharacterAiSpec* ai = aiParameters(soldier);
            const bool vehicleRole = soldier->getPerson()->getOrderClass() == VEHICLE_ROLE_CLASS && vehicle &&
                                     vehicle->getSpec() && vehicle->getSpec()->designated_squad_as_driver_only;
            // Taken out of the sorted list, these soldiers can neither join a squad nor be picked
            // as a leader by others, so they start with an empty team and this rebuild adds nobody
            // to it.
            if (vehicleRole || (ai && ai->FORCE_AS_LEADER)) {
                addVirtualLeader(soldier);
                it = soldiers.erase(it);
            } else {
                ++it;
            }
        }

        // From the lowest rank up: each soldier joins the best squad above
        // him, until one cannot; everyone above that one leads.
        bool leaderSeen = false;
        // Only places before the soldier's own are searched, so nobody can join a man who has
        // already joined someone else. With five soldiers where the last two join the first and
        // the third finds no squad, the third leads, and so do the second and the first.
        for (size_t place = soldiers.size(); place-- > 0;) {
            VirtualCharacter* soldier = soldiers[place];
            // Someone further down has already joined this soldier, so he is a leader, and
            // everyone above him must lead too.
            if (mVirtualTeams.find(soldier) != mVirtualTeams.end()) {
                leaderSeen = true;
                continue;
            }
            if (leaderSeen) {
                addVirtualLeader(soldier);
                continue;
            }
            // Stays null for the soldier in first place, who has nobody above him and therefore
            // leads.
            VirtualCharacter* best = nullptr;
            if (place > 0) {
                const CharacterAiSpec* ai = aiParameters(soldier);
                const float joinOffset = ai ? ai->VALUE_INCREASE_REQUIRED_TO_JOIN_DEFEND_SQUAD : 0.0f;
                const float authorityMargin = ai ? ai->AUTHORITY_MARGIN : 0.0f;
                const float ownAuthority = soldier->getPerson()->getAuthority();
                float bestScore = -1.0f;
                for (size_t c = 0; c < place; ++c) {
                    VirtualCharacter* candidate = soldiers[c];
                    auto team = mVirtualTeams.find(candidate);
                    const int32_t memberCount = team != mVirtualTeams.end() ? int32_t(team->second.size()) : 0;
                    // The margin depends on the number of members the candidate already has, so it
                    // is asked for again with the current count for each joining soldier. Zero, a
                    // negative value or NaN rules the candidate out.
                    float margin = candidate->getPerson()->getSquadXpMargin(memberCount);
                    if (!(margin > 0.0f)) {
                        continue;
                    }
                    const Vehicle* vehicle = candidate->getVehicle();
                    const VehicleSpec* spec = vehicle ? vehicle->getSpec() : nullptr;
                    // A candidate on foot always fits. One whose vehicle has a driver slot fits
                    // without a seat count, and gains 0.5 if it takes both driver and gunner. For
                    // other vehicles the leader and his members must leave a seat free: with 4
                    // seats, a third member fits (2 + 1 < 4) but a fourth does not.
                    bool fits = !vehicle;
                    if (vehicle && spec && spec->hasDriverSlot) {
                        fits = true;
                        if (spec->hasDriverAndGunner()) {
                            margin += 0.5f;
                        }
                    } else if (vehicle && memberCount + 1 < vehicle->getSeatCount()) {
                        fits = true;
                    }
                    if (!fits) {
                        continue;
                    }
                    // Compared with the best candidate so far, or with the soldier himself until
                    // there is one, so the offset can differ from candidate to candidate within
                    // one search.
                    const int32_t referenceClass =
                        best ? best->getPerson()->getOrderClass() : soldier->getPerson()->getOrderClass();
                    const float offset =
                        candidate->getPerson()->getOrderClass() == ORDER_CLASS_MOVE &&
                                referenceClass == ORDER_CLASS_HOLD
                            ? 0.0f
                            : joinOffset;
                    const float score = margin - offset;
                    // A margin of 0.8 with the 0.5 bonus and an offset of 0.4 scores 0.9. The
                    // start value of -1 lets slightly negative scores through, so a large offset
                    // alone needn't rule a squad out. On equal scores the earlier, higher placed
                    // candidate stays. The authority must also exceed the soldier's own by more
                    // than the margin.
                    if (score > bestScore && candidate->getPerson()->getAuthority() > ownAuthority + authorityMargin) {
                        best = candidate;
                        bestScore = score;
                    }
                }
            }
            if (best) {
                auto team = mVirtualTeams.find(best);
                if (team == mVirtualTeams.end()) {
                    addVirtualLeader(best);
                }
                addVirtualTeamMember(best, soldier);
                // A member gives up his own order and vehicle; in combat findShotTargetVehicle
                // looks to his leader's vehicle instead.
                soldier->getPerson()->clearMoveOrder();
                soldier->dropVehicle();
            } else {
                addVirtualLeader(soldier);
                leaderSeen = true;
            }
        }
    }
    // A former leader who heads no team now, because he joined another squad or died, must not
    // stay bound to his vehicle. Those who still lead keep theirs.
    for (VirtualCharacter* leader : previousLeaders) {
        if (mVirtualTeams.find(leader) == mVirtualTeams.end() && leader->getVehicle()) {
            leader->setVehicle(nullptr);
        }
    }
}

// Teams are rebuilt on every second call, or at once when requested; either way the count
// restarts. The rebuild comes before combat because the shots find a member's vehicle through his
// leader.
void WorldBlock::updateInactive(float dt) {
    updateHitboxes(dt);
    ++mTeamRebuildCounter;
    if (mTeamRebuildRequested || mTeamRebuildCounter >= TEAM_REBUILD_EVERY) {
        rebuildVirtualTeams();
        mTeamRebuildCounter = 0;
    }
    const bool combat = hasTwoFactionsPresent();
    if (combat) {
        simulateVirtualCombat(dt);
    } else {
        // Lets the next fight count as a new one, so that it can raise a base combat notice again.
        mVirtualCombatRunning = false;
    }
    // A leader's update never adds or removes block members.
    for (size_t i = 0; i < mVirtualLeaders.size(); ++i) {
        mVirtualLeaders[i]->update(dt, combat);
    }
}

// Reports the start of a fight and then runs a combat pass whenever the timer falls below zero. A
// long dt still gives a single pass, as the timer is set afresh instead of catching up.
void WorldBlock::simulateVirtualCombat(float dt) {
    if (!mVirtualCombatRunning && mBaseCombatNoticeTimer < 0.0f) {
        // The timer is set before the roll, so a failed roll also uses up the interval. As it only
        // counts down during combat, fights that flare up in quick succession are not each
        // announced. The govern area's own block raises no notice here.
        mBaseCombatNoticeTimer = BASE_COMBAT_NOTICE_INTERVAL;
        if (mGovernArea && mGovernArea->getWorldBlock() != this &&
            randomRange(0.0f, 1.0f) < BASE_COMBAT_NOTICE_CHANCE) {
            if (Interaction* interaction = mGame->getRegistry().getInteraction()) {
                interaction->notifyBaseCombat(this, false);
            }
        }
    }
    mVirtualCombatRunning = true;
    if (mBaseCombatNoticeTimer >= 0.0f) {
        mBaseCombatNoticeTimer -= dt;
    }
    mVirtualCombatTimer -= dt;
    if (mVirtualCombatTimer < 0.0f) {
        runCombatPass();
        mVirtualCombatTimer = COMBAT_PASS_INTERVAL;
    }
}

// Compares addresses only and never reads the soldier, so it can be asked about one that has
// already been deleted.
bool WorldBlock::holdsVirtualCharacter(const VirtualCharacter* character) const {
    return std::find(mVirtualCharacters.begin(), mVirtualCharacters.end(), character) != mVirtualCharacters.end();
}

// Gives every living soldier one chance to fire, in list order. Two rolls decide, first whether he
// fires and then whether he hits; a hit damages a vehicle or kills a soldier. Men killed earlier
// in the pass no longer shoot.
void WorldBlock::runCombatPass() {
    // A copy: kills shrink the list while the pass runs.
    std::vector<VirtualCharacter*>& shooters = mCombatScratch;
    shooters.assign(mVirtualCharacters.begin(), mVirtualCharacters.end());
    for (size_t i = 0; i < shooters.size(); ++i) {
        VirtualCharacter* shooter = shooters[i];
        // The order matters: a soldier killed earlier in the pass may have been deleted, so he has
        // to be found in the block before isDead reads him.
        if (!holdsVirtualCharacter(shooter) || shooter->isDead()) {
            continue;
        }
        float fireChance = FOOT_FIRE_CHANCE;
        float hitChance = FOOT_HIT_CHANCE;
        const Vehicle* ridden = shooter->getVehicle();
        // Riding a vehicle with turrets makes the base hit chance certain, and the number of
        // turrets sets the fire chance: 0.8 for one, 1.0 for more. A rider of a vehicle without
        // turrets fights as if on foot.
        if (ridden && ridden->getSpec() && !ridden->getSpec()->turrets.empty()) {
            hitChance = 1.0f;
            fireChance = ridden->getSpec()->turrets.size() == 1 ? ONE_WEAPON_FIRE_CHANCE : 1.0f;
        }
        if (mGovernArea) {
            // The area's owner shoots with the defense modifier, everyone else with the attack
            // modifier. A modifier of 0.5 turns the hit chance on foot from 0.2 into 0.1.
            hitChance *= mGovernArea->getOwnerId() == shooter->getFactionId()
                             ? mGovernArea->getSimulationDefenseModifier()
                             : mGovernArea->getSimulationAttackModifier();
        }
        if (!(randomUnit() < fireChance)) {
            continue;
        }
        // Collected anew for each shooter, so that nobody killed earlier in this pass is among the
        // targets.
        const std::vector<VirtualCharacter*> targets = getVirtualCharactersByRelation(shooter->getFactionId(), 1);
        if (targets.empty() || !(randomUnit() < hitChance)) {
            continue;
        }
        // About one hit in three goes to the first enemy vehicle that needs protection, if there
        // is one. Without such a vehicle the hit falls through to the random choice below.
        if (randomInt() % 3 == 0) {
            VirtualCharacter* protectedTarget = nullptr;
            for (VirtualCharacter* target : targets) {
                const Vehicle* vehicle = target->getVehicle();
                const VehicleSpec* spec = vehicle ? vehicle->getSpec() : nullptr;
                if (spec && spec->hasDriverSlot && spec->needsProtection() && spec->should_be_destroyed) {
                    protectedTarget = target;
                    break;
                }
            }
            if (protectedTarget) {
                damageVehicleInCombat(protectedTarget->getVehicle(), shooter, nullptr);
                continue;
            }
        }
        VirtualCharacter* target = targets[size_t(randomInt()) % targets.size()];
        Vehicle* vehicle = findShotTargetVehicle(target);
        // A destructible vehicle takes the hit in place of the target. With any other vehicle the
        // target himself dies, although he or his leader is mounted.
        if (vehicle && vehicle->getSpec() && vehicle->getSpec()->should_be_destroyed) {
            damageVehicleInCombat(vehicle, shooter, target);
        } else {
            killInCombat(shooter, target);
        }
    }
    // Empties the list but keeps its storage for the next pass; the pointers in it may belong to
    // deleted soldiers by now.
    shooters.clear();
}

// Applies one hit of 0.7 credited to the shooter. The target is used for logging only and may be
// null, as when the vehicle itself was singled out. A vehicle that isn't frozen is logged as an
// error but still damaged.
void WorldBlock::damageVehicleInCombat(Vehicle* vehicle, VirtualCharacter* shooter, VirtualCharacter* target) {
    if (!vehicle->isFrozen()) {
        const std::string name = vehicle->getSpec() ? vehicle->getSpec()->name : std::string();
        log("ERROR, vehicle " + std::to_string(vehicle->getId()) + ", " + name +
            " is not simulated, but is being damaged in simulation");
        log("position=" + vector3Text(vehicle->getPosition()));
        log("world block position=" + vector3Text(getCenter()));
        if (target) {
            log("valid shot target=" + addressText(target));
            log("shot target position=" + vector3Text(target->getPosition()));
            logShotTarget(target);
        }
    }
    vehicle->receiveDamage(VIRTUAL_VEHICLE_DAMAGE, shooter->getPerson(), true);
    // Every soldier in the block bound to the wrecked vehicle is released, not just the target, so
    // that none keeps fighting from it or draws fire to it.
    if (vehicle->isBroken() || !vehicle->isActive()) {
        for (VirtualCharacter* character : mVirtualCharacters) {
            if (character->getVehicle() == vehicle) {
                character->setVehicle(nullptr);
            }
        }
    }
}

// Books the kill, the death and the reward, then kills the target. The statistics, the reward and
// the kill event come first because they need the victim's person, which is deleted together with
// the soldier.
void WorldBlock::killInCombat(VirtualCharacter* shooter, VirtualCharacter* target) {
    Person* killer = shooter->getPerson();
    Person* victim = target->getPerson();
    UserStats* records[4];
    // The array starts uninitialised, so the call has to fill all four slots; null marks a record
    // that doesn't exist. The same array is filled again for the victim below.
    mGame->getUserStatsOfPerson(killer, &records[0], &records[1], &records[2], &records[3], true);
    for (UserStats* record : records) {
        if (record) {
            record->countVirtualKill();
        }
    }
    mGame->getUserStatsOfPerson(victim, &records[0], &records[1], &records[2], &records[3], true);
    for (UserStats* record : records) {
        if (record) {
            record->onDeath(false);
        }
    }
    mGame->giveReward(killer, Ogre::Vector3(-1.0f, -1.0f, -1.0f),
                      mGame->getContent().getRewardConfig().getReward(RewardConfig::ENEMY_SHOT),
                      victim->getAuthority());
    MetaGameEvents* metaGame = mGame->getMetaGameInterface();
    if (metaGame) {
        metaGame->sendCharacterKillEvent(killer, victim, std::string(), 0);
    }
    // The dead soldier leaves the block only after his death was reported.
    mDeferDeadRemoval = true;
    mPendingDeadRemoval = nullptr;
    // With the flag set, onVirtualCharacterDied only notes the soldier in mPendingDeadRemoval,
    // which keeps the victim's person valid for the die event that follows.
    target->kill();
    mDeferDeadRemoval = false;
    if (metaGame) {
        metaGame->sendCharacterDieEvent(victim);
    }
    // Set only if the block was crowded enough for the body to go; otherwise the dead soldier
    // stays listed. The member is reset before the deletion so that it never points to a deleted
    // soldier.
    if (mPendingDeadRemoval) {
        VirtualCharacter* dead = mPendingDeadRemoval;
        mPendingDeadRemoval = nullptr;
        removeVirtualCharacterAndPerson(dead);
    }
}

// A rider's own vehicle comes first. A leader without one is on foot, so the answer is null; a
// member gets his living leader's vehicle, which may be null as well. A soldier without a team
// also yields null.
Vehicle* WorldBlock::findShotTargetVehicle(VirtualCharacter* target) const {
    if (Vehicle* own = target->getVehicle()) {
        return own;
    }
    if (mVirtualTeams.find(target) != mVirtualTeams.end()) {
        return nullptr;
    }
    for (VirtualCharacter* leader : mVirtualLeaders) {
        if (leader->isDead() || leader->getFactionId() != target->getFactionId()) {
            continue;
        }
        auto team = mVirtualTeams.find(leader);
        if (team != mVirtualTeams.end() &&
            std::find(team->second.begin(), team->second.end(), target) != team->second.end()) {
            return leader->getVehicle();
        }
    }
    return nullptr;
}

// Follows the same steps as findShotTargetVehicle and logs each of them, so a change to the search
// there belongs here too.
Vehicle* WorldBlock::logShotTarget(VirtualCharacter* target) const {
    if (Vehicle* own = target->getVehicle()) {
        log("shot target has bound vehicle = " + std::to_string(own->getId()) +
            ", name=" + (own->getSpec() ? own->getSpec()->name : std::string()));
        return own;
    }
    log("shot target has no bound vehicle");
    if (mVirtualTeams.find(target) != mVirtualTeams.end()) {
        log("shot target is a virtual leader");
        return nullptr;
    }
    log("shot target is not a virtual leader");
    for (VirtualCharacter* leader : mVirtualLeaders) {
        if (leader->isDead() || leader->getFactionId() != target->getFactionId()) {
            continue;
        }
        auto team = mVirtualTeams.find(leader);
        if (team == mVirtualTeams.end() ||
            std::find(team->second.begin(), team->second.end(), target) == team->second.end()) {
            continue;
        }
        log("located a leader " + addressText(leader) + " for shot target");
        Vehicle* vehicle = leader->getVehicle();
        if (vehicle) {
            log("leader has bound vehicle " + std::to_string(vehicle->getId()) + ", " +
                (vehicle->getSpec() ? vehicle->getSpec()->name : std::string()));
        }
        return vehicle;
    }
    return nullptr;
}

// Takes the soldier out of the block's lists without deleting him; an unknown soldier changes
// nothing. A leader is in nobody's team, so the search ends once his own team is gone.
void WorldBlock::removeVirtualCharacter(VirtualCharacter* character) {
    auto listed = std::find(mVirtualCharacters.begin(), mVirtualCharacters.end(), character);
    if (listed != mVirtualCharacters.end()) {
        mVirtualCharacters.erase(listed);
    }
    auto team = mVirtualTeams.find(character);
    if (team != mVirtualTeams.end()) {
        // Its members stay without a team until the next rebuild.
        mVirtualTeams.erase(team);
        auto leader = std::find(mVirtualLeaders.begin(), mVirtualLeaders.end(), character);
        if (leader != mVirtualLeaders.end()) {
            mVirtualLeaders.erase(leader);
        }
        return;
    }
    for (VirtualCharacter* leader : mVirtualLeaders) {
        if (leader->getFactionId() != character->getFactionId()) {
            continue;
        }
        auto team = mVirtualTeams.find(leader);
        if (team == mVirtualTeams.end()) {
            continue;
        }
        auto member = std::find(team->second.begin(), team->second.end(), character);
        if (member != team->second.end()) {
            team->second.erase(member);
            return;
        }
    }
}

// The person is fetched and the lists are cleaned while the soldier still exists. Afterwards both
// objects are gone, so callers must not touch either of them again.
void WorldBlock::removeVirtualCharacterAndPerson(VirtualCharacter* character) {
    Person* person = character->getPerson();
    removeVirtualCharacter(character);
    mGame->getRegistry().deletePerson(person);
    delete character;
}

// Compares the number of listed soldiers, living and dead, with a share of the threshold. With the
// default of 20 the limit is 2.22: in a block of three the body is removed at once, in a block of
// two it stays and is skipped by the isDead checks.
void WorldBlock::onVirtualCharacterDied(VirtualCharacter* character) {
    const Settings* settings = mGame->getSettings();
    const int32_t threshold = settings ? settings->cleanUpBodiesThreshold() : DEFAULT_CLEAN_UP_BODIES_THRESHOLD;
    if (!(float(mVirtualCharacters.size()) > DEAD_VIRTUAL_SHARE * float(threshold))) {
        return;
    }
    if (mDeferDeadRemoval) {
        // There is room for one soldier only, which is enough because killInCombat empties it
        // before each kill and handles it right after.
        mPendingDeadRemoval = character;
        return;
    }
    removeVirtualCharacterAndPerson(character);
}
