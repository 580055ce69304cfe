/*
 * Carries out what happens when a projectile or another object of the game triggers a result.
 * Blast and hit results turn the kind of target into a key, and playResultEffects plays the
 * effects and sound stored under it; a blast then creates an explosion, while a hit on a character
 * goes on to roll for damage. The event results work on the game, a faction or a person taken from
 * the ResultContext, mostly through the registry's Interaction. Results are applied repeatedly, so
 * apply works on copies of stored values; the spawn result's resolved index is the one thing kept
 * between calls.
 */
#include "definitions/Results.h"

#include "app/MatchSettings.h"
#include "app/headless/AuralManagerInterface.h"
#include "app/headless/VisualEffectSystemInterface.h"
#include "config/ResourceChanges.h"
#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/DefinitionWords.h"
#include "definitions/Modifiers.h"
#include "definitions/ProjectileSpec.h"
#include "definitions/VehicleSpec.h"
#include "factions/Faction.h"
#include "game/facets/GameServices.h"
#include "items/ItemRules.h"
#include "items/Vehicle.h"
#include "network/Interaction.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"
#include "world/SurfaceRegistry.h"
#include "world/World.h"
#include "world/BlockGrid.h"

#include <OgreQuaternion.h>
#include <tinyxml.h>

namespace {

const Ogre::ColourValue GREY(0.2f, 0.2f, 0.2f, 1.0f);
const std::vector<int32_t> NO_INDEXES;
// The aural manager's sound of a bullet striking a body.
const int32_t BODY_HIT_SOUND = 39;

// The surface under the position: its tag is the context, its colour the
// effects' colour.
int32_t surfaceAt(const ResultContext& context) {
    // Without a game or a world the surface index is 0, and the terrain results take their tag and
    // colour from that.
    World* world = context.game ? context.game->getBlockGrid().getWorld() : nullptr;
    return world ? world->getSurfaceIndex(context.position) : 0;
}

// Returns a reference, so the fallback has to be the file's lasting empty list and not a
// temporary.
const std::vector<int32_t>& vehicleTags(const Vehicle* vehicle) {
    const VehicleSpec* spec = vehicle ? vehicle->getSpec() : nullptr;
    return spec ? spec->tagIds : NO_INDEXES;
}

// The stored command's root element; null when the text holds none.
const TiXmlElement* parseCommand(TiXmlDocument& document, const std::string& text, const std::string& what) {
    // The root belongs to the document, so the caller must keep the document alive for as long as
    // it uses the element.
    return parseDocument(document, text, what) ? document.RootElement() : nullptr;
}

// Null without a game too, so one test of the returned pointer covers both cases.
Interaction* interactionOf(const ResultContext& context) {
    return context.game ? context.game->getRegistry().getInteraction() : nullptr;
}

}  // namespace

void playResultEffects(const ProjectileSpec& definition, const ResultContext& context, int32_t effectKey,
                       int32_t soundKey, const std::vector<int32_t>& contextIndexes,
                       const Ogre::ColourValue& colour) {
    GameServices* game = context.game;
    if (!game)
        return;
    // Only the visual part depends on the effect system; the sound below is played without one as
    // well.
    if (game->getEffectSystem()) {
        // Effects leave along the surface normal, leaning a little along the flight. A shot going
        // straight down on flat ground gives (0, -0.3, 0) + (0, 1, 0) = (0, 0.7, 0), which is
        // straight up once normalised; a level shot along x gives (0.3, 1, 0). A sum of almost no
        // length is passed on unnormalised.
        Ogre::Vector3 direction = 0.3f * context.direction + context.normal;
        if (direction.length() > 1e-8f)
            direction.normalise();
        definition.resultEffects.playIndexList(game, effectKey, contextIndexes, context.position, direction,
                                               colour);
    }
    game->playSoundVariant(&definition.sounds, soundKey, contextIndexes, context.position);
}

// Blast.

void BlastResult::explode(const ResultContext& context, int32_t key, const std::vector<int32_t>& contextIndexes,
                          const Ogre::ColourValue& colour) const {
    // Without a definition there is neither effect nor explosion. The game is tested separately
    // further down because playResultEffects returns quietly without one.
    if (!mDefinition)
        return;
    playResultEffects(*mDefinition, context, key, key, contextIndexes, colour);
    if (context.game)
        context.game->createExplosion(mProjectileKind, mDefinition->getIndex(), context.position, context.person);
}

void BlastResult::applyToStaticObject(const ResultContext& context, StaticObject*) {
    explode(context, HIT_STATIC_OBJECT, NO_INDEXES, GREY);
}

// One surface lookup serves both the context tag and the colour, so the effect chosen and its tint
// agree.
void BlastResult::applyToTerrain(const ResultContext& context) {
    const int32_t surface = surfaceAt(context);
    explode(context, HIT_TERRAIN, {getSurfaceTagId(surface)}, getSurfaceColor(surface));
}

void BlastResult::applyToCharacter(const ResultContext& context, Character*, int32_t) {
    explode(context, HIT_CHARACTER, NO_INDEXES, Ogre::ColourValue::White);
}

void BlastResult::applyToVehicle(const ResultContext& context, Vehicle* vehicle) {
    explode(context, HIT_VEHICLE, vehicleTags(vehicle), GREY);
}

// Character and vehicle shields share one key, and the shield index has no influence on the
// effects.
void BlastResult::applyToCharacterShield(const ResultContext& context, Character*, int32_t) {
    explode(context, HIT_SHIELD, NO_INDEXES, Ogre::ColourValue::White);
}

void BlastResult::applyToVehicleShield(const ResultContext& context, Vehicle*, int32_t) {
    explode(context, HIT_SHIELD, NO_INDEXES, Ogre::ColourValue::White);
}

// The definition and the game are tested here as well as in explode, because the radius and the
// ground height are read first.
void BlastResult::apply(const ResultContext& context) {
    if (!mDefinition || !context.game)
        return;
    const float ground = context.game->getBlockGrid().getGroundHeightWithObject(context.position, nullptr, nullptr);
    const float radius = std::max(mDefinition->blastRadius, 0.5f);
    // A definition radius of 0.2 counts as 0.5: over ground at height 10, a blast at 10.4 is a
    // terrain blast (10.5 > 10.4) and one at exactly 10.5 is not. A position below the ground also
    // passes.
    if (ground + radius > context.position.y) {
        applyToTerrain(context);
        return;
    }
    explode(context, HIT_OTHER, NO_INDEXES, GREY);
}

// Hit.

void HitResult::applyToStaticObject(const ResultContext& context, StaticObject*) {
    if (mDefinition)
        playResultEffects(*mDefinition, context, HIT_STATIC_OBJECT, HIT_STATIC_OBJECT, NO_INDEXES, GREY);
}

void HitResult::applyToTerrain(const ResultContext& context) {
    const int32_t surface = surfaceAt(context);
    if (mDefinition)
        playResultEffects(*mDefinition, context, HIT_TERRAIN, HIT_TERRAIN, {getSurfaceTagId(surface)},
                          getSurfaceColor(surface));
}

void HitResult::applyToVehicle(const ResultContext& context, Vehicle* vehicle) {
    if (mDefinition)
        playResultEffects(*mDefinition, context, HIT_VEHICLE, HIT_VEHICLE, vehicleTags(vehicle), GREY);
}

void HitResult::applyToCharacterShield(const ResultContext& context, Character*, int32_t) {
    if (mDefinition)
        playResultEffects(*mDefinition, context, HIT_SHIELD, HIT_SHIELD, NO_INDEXES, Ogre::ColourValue::White);
}

void HitResult::applyToVehicleShield(const ResultContext& context, Vehicle*, int32_t) {
    if (mDefinition)
        playResultEffects(*mDefinition, context, HIT_SHIELD, HIT_SHIELD, NO_INDEXES, Ogre::ColourValue::White);
}

void HitResult::apply(const ResultContext& context) {
    if (mDefinition)
        playResultEffects(*mDefinition, context, HIT_OTHER, HIT_OTHER, NO_INDEXES, GREY);
}

// Effects and sounds come first and are played for every character hit, so each return after them
// skips only the damage. The damage part then works out a probability p and spends it in a loop
// that can land several hits.
void HitResult::applyToCharacter(const ResultContext& context, Character* character, int32_t bodyPart) {
    GameServices* game = context.game;
    if (!mDefinition || !game || !character)
        return;
    playResultEffects(*mDefinition, context, HIT_CHARACTER, HIT_CHARACTER, NO_INDEXES, Ogre::ColourValue::White);
    if (Aural::ManagerInterface* aural = game->getAuralManager())
        aural->playSoundAt(BODY_HIT_SOUND, context.position, 0.1f, -1.0f);
    Visual::EffectSystemInterface* effects = game->getEffectSystem();
    // Visibility limits only this extra effect, not the definition's own effects or the damage.
    if (character->isVisible() && effects)
        effects->playCharacterHit(context.position, context.direction);

    // The damage part needs the shooter for the faction comparison and passes it on to the
    // interaction.
    Person* shooter = context.person;
    if (!shooter) {
        log("CHECK: bullet shooter not found, skip local effect");
        return;
    }
    const MatchSettings& settings = game->getMatchSettings();
    if (!settings.friendly_fire && shooter->getFactionId() == character->getFactionId())
        return;
    if (character->isDead())
        return;

    // p is a budget rather than a plain probability: above 1 it can pay for more than one hit. It
    // starts from the projectile's remaining time, then the match's player modifier is applied for
    // characters with a machine id, and last the target's item modifiers.
    float p = mDefinition->killProbabilityAt(context.timeLeft);
    if (game->getCharacterMachineId(character)) {
        ValueModifier playerDamage;
        playerDamage.set(settings.player_damage_modifier);
        playerDamage.apply(p);
    }
    applyItemModifiers(&game->getContent(), character, ItemModifiers::HIT_SUCCESS_PROBABILITY, p);
    // Asked once, around the character and not the point of impact, so all rounds of the loop use
    // the same answer.
    const bool inCombat = game->getBlockGrid().findCombatEventNear(character->getPosition());

    Interaction* interaction = game->getRegistry().getInteraction();
    bool first = true;
    // Each landed hit costs 1.0 of p and the first failed roll ends the loop. In combat, with no
    // offset, p = 1.4 lands the first hit and leaves 0.4, so a second lands about 40% of the time.
    // The offset is added only once, so p keeps falling and the loop ends.
    while (true) {
        const float r = randomRange(0.0f, 1.0f);
        // Away from combat any fair chance lands at least once.
        if (!(p > r || (!inCombat && p > 0.25f)))
            break;
        // Raises the chance of a second hit after the first has landed: p = 0.8 with an offset of
        // 0.5 becomes 1.3, and 0.3 is left for the next roll. Without the offset, -0.2 would end
        // the loop.
        if (first)
            p += mDefinition->kill_probability_offset_on_successful_hit;
        if (bodyPart < 0)
            bodyPart = 8;
        // Copied afresh from the definition for each landed hit and handed to consumeModifierItems
        // before the switch, so the switch must stay after that call to act on any change made to
        // it.
        int32_t state = mDefinition->characterState;
        game->consumeModifierItems(character, -1, &ItemModifiers::projectile_hit_result, state);
        if (interaction) {
            switch (state) {
            case HIT_STATE_DEATH:
                interaction->shootCharacter(character, bodyPart, context.direction, shooter, context.weaponIndex,
                                            inCombat, false);
                break;
            case HIT_STATE_STUN:
                interaction->stunCharacter(character, context.direction, shooter, false);
                break;
            case HIT_STATE_WOUND:
                interaction->woundCharacter(character, context.direction, shooter, false);
                break;
            case HIT_STATE_UNWOUND:
                if (character->isWounded())
                    interaction->unwoundCharacter(character, shooter, false);
                break;
            default:
                break;
            }
        }
        // Death is tested again here because the hit just dealt may have killed the character, and
        // further hits would go to a dead one.
        p -= 1.0f;
        if (p <= 0.0f || character->isDead())
            break;
        first = false;
    }
}

// Event results.

void MapControlResult::apply(const ResultContext& context) {
    if (Interaction* interaction = interactionOf(context))
        interaction->setComms(context.factionId, mEnable, true, false);
}

// A negative context faction skips the own-side test, so the person is then rewarded whatever
// their faction.
void RewardResult::apply(const ResultContext& context) {
    Person* person = context.person;
    if (!person || !context.game)
        return;
    // No reward for one's own side's property.
    if (context.factionId >= 0 && person->getFactionId() == context.factionId)
        return;
    // Scales a copy, since the stored reward is used again by the next call.
    RewardPair reward = mReward;
    reward.scale(context.scale);
    Character* character = context.game->getRegistry().findCharacterOfPerson(person);
    if (Interaction* interaction = interactionOf(context))
        interaction->giveReward(character, reward, false);
}

void SpawnResult::apply(const ResultContext& context) {
    GameServices* game = context.game;
    if (!game)
        return;
    // Looked up by key while the index is negative; once resolved, later calls reuse it.
    if (mDefinitionIndex < 0)
        game->getContent().resolveInstanceKey(instanceClass, key, mDefinitionIndex);
    // The cast drops the fraction: with bounds 1 and 3 a draw of 2.9 spawns 2. Equal bounds give a
    // fixed count, and a count of 0 or less spawns nothing.
    const int32_t count = int32_t(randomRange(float(minAmount), float(maxAmount)));
    for (int32_t i = 0; i < count; ++i) {
        // Each random draw gets its own variable because C++ leaves the order in which constructor
        // arguments are evaluated open; this way the generator's numbers always go to the same
        // axes. The spread's x serves both horizontal axes, and its y only ever adds upwards when
        // positive.
        const float vx = randomSigned() * directionSpread.x;
        const float vy = randomRange(0.0f, 1.0f) * directionSpread.y;
        const float vz = randomSigned() * directionSpread.x;
        // The random part is added to 80 to 120% of the context's speed along its direction: a
        // speed of 10 contributes 8 to 12.
        const Ogre::Vector3 velocity =
            Ogre::Vector3(vx, vy, vz) + randomRange(0.8f, 1.2f) * context.speed * context.direction;
        const float px = randomSigned() * positionSpread.x;
        const float py = randomRange(0.0f, 1.0f) * positionSpread.y;
        const float pz = randomSigned() * positionSpread.x;
        // The offset is added along the world axes; it does not turn with the context's direction.
        const Ogre::Vector3 position = context.position + offset + Ogre::Vector3(px, py, pz);
        game->createInstance(instanceClass, mDefinitionIndex, position, velocity, Ogre::Quaternion::IDENTITY,
                             context.factionId, context.person, activated, std::string());
    }
}

void XmlCommandResult::apply(const ResultContext& context) {
    GameServices* game = context.game;
    // In slave mode the command is not run here.
    if (!game || game->isSlaveMode())
        return;
    // Declared in this scope because root points into it until runCommand returns.
    TiXmlDocument document;
    const TiXmlElement* root = parseCommand(document, mCommand, "xml command result");
    if (!root)
        return;
    game->runCommand(*root);
}

void FactionResourceResult::apply(const ResultContext& context) {
    GameServices* game = context.game;
    if (!game || game->isSlaveMode())
        return;
    TiXmlDocument document;
    const TiXmlElement* command = parseCommand(document, mCommand, "faction resources result");
    if (!command)
        return;

    // Collects the target factions first, so that both modes share the loop below.
    std::vector<int32_t> factionIds;
    if (mOwnFactionOnly) {
        factionIds.push_back(context.factionId);
    } else {
        const int32_t others = countOtherFactions(&game->getRegistry());
        for (int32_t i = 0; i < others; ++i)
            factionIds.push_back(otherFactionIndex(context.factionId, i, &game->getRegistry()));
    }

    // The command element both names the group and holds the changes. Without a name, all of the
    // faction's groups are changed.
    const std::string groupName = getAttribute(command, "soldier_group_name");
    Interaction* interaction = game->getRegistry().getInteraction();
    for (int32_t factionId : factionIds) {
        Faction* faction = game->getRegistry().getFaction(factionId);
        if (!faction || !faction->isActive() || game->hasZeroCapacity(factionId))
            continue;
        std::vector<int32_t> groupIds;
        if (!groupName.empty()) {
            groupIds.push_back(faction->findSoldierGroupId(groupName));
        } else {
            for (const auto& entry : faction->getSoldierGroups())
                groupIds.push_back(entry.first);
        }
        for (int32_t groupId : groupIds) {
            // A negative id stands for no group and must not reach at(), which throws for an id
            // the faction lacks.
            if (groupId < 0)
                continue;
            // The group is changed before its resources are sent, so the order matters. Without an
            // interaction the change is still made locally.
            applyResourceChanges(game->getContent(), faction->getSoldierGroups().at(groupId).get(), command);
            if (interaction)
                interaction->sendFactionResources(factionId, groupId, -1, false);
        }
    }
}

namespace {

// A fresh random throw from the context's position, direction and speed.
void scatter(const ResultContext& context, Ogre::Vector3& position, Ogre::Vector3& velocity) {
    const float dx = randomSigned();
    const float dz = randomSigned();
    position = context.position + Ogre::Vector3(dx, 0.0f, dz);
    // Adds a slight sideways jitter and an upward push of 0.45 to 1.5, so a context direction of
    // straight down ends with a y between -0.55 and 0.5 before normalising.
    const float vx = context.direction.x + 0.2f * randomSigned();
    const float vy = context.direction.y + 1.5f * randomRange(0.3f, 1.0f);
    const float vz = context.direction.z + 0.2f * randomSigned();
    velocity = Ogre::Vector3(vx, vy, vz);
    // Normalising first means the push changes only the angle; the length then comes from the
    // speed alone, 8 to 12 for a speed of 10.
    if (velocity.length() > 1e-8f)
        velocity.normalise();
    velocity *= randomRange(0.8f, 1.2f) * context.speed;
}

}  // namespace

void ArmoryItemSpawnResult::apply(const ResultContext& context) {
    GameServices* game = context.game;
    Interaction* interaction = interactionOf(context);
    if (!game || !interaction)
        return;
    // Group 0 is used when the faction is missing, no group is named, or the lookup gives a
    // negative id.
    int32_t group = 0;
    Faction* faction = game->getRegistry().getFaction(context.factionId);
    if (faction && !mSoldierGroup.empty())
        group = std::max(faction->findSoldierGroupId(mSoldierGroup), 0);

    Ogre::Vector3 position;
    Ogre::Vector3 velocity;
    // Reads position and velocity by reference, so scatter must be called before each use or the
    // item repeats the previous throw. A choice of -1 spawns nothing.
    auto spawnWeaponOfClass = [&](int32_t weaponClass) {
        const int32_t weapon = game->chooseWeapon(context.factionId, group, weaponClass, 1.0f, false);
        if (weapon != -1)
            interaction->spawnWeapon(weapon, position, velocity, -1, true, std::string(), false);
    };

    scatter(context, position, velocity);
    spawnWeaponOfClass(0);
    // At most three grenades, each with its own throw and its own choice, so their kinds can
    // differ.
    const int32_t grenades = randomInt() % 4;
    for (int32_t i = 0; i < grenades; ++i) {
        scatter(context, position, velocity);
        const int32_t grenade = game->chooseGrenade(context.factionId, group, -1, 1.0f, false);
        if (grenade != -1)
            interaction->spawnGrenade(grenade, position, velocity, false, nullptr, -1, std::string(), false);
    }
    // The class 1 weapon is tried about half the time, unlike the class 0 weapon, which is tried
    // on every call.
    if (randomRange(0.0f, 1.0f) < 0.5f) {
        scatter(context, position, velocity);
        spawnWeaponOfClass(1);
    }
}
