/*
 * Turns the keys and tags by which loaded definitions name one another into ids and list indexes.
 * Each pass walks lists held by ContentTables and writes its results into the specs themselves.
 * Animation keys go through resolveAnimationKey, while transforms and tagged call rounds are
 * matched by scanning a list. An index is a position in the list it was found in, so it holds only
 * while that list keeps its order.
 */
#include "config/DefinitionLinks.h"

#include "config/ModelBlueprint.h"
#include "core/Log.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/DefinitionWords.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "items/CallSpec.h"
#include "items/ItemRules.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Keys that name no animation are left out of the id list.
void appendAnimationIds(const ContentTables& content, const std::vector<std::string>& keys, std::vector<int32_t>& ids) {
    for (const std::string& key : keys) {
        // resolveAnimationKey leaves the id alone for an empty or unknown key, so a fresh -1 for
        // each key is what tells a miss from a hit. Without the reset an unknown key would repeat
        // the id before it.
        int32_t id = -1;
        resolveAnimationKey(&content, key, id);
        if (id != -1)
            ids.push_back(id);
    }
}

// A definition pointing at another by its key, within one list: the first
// with that key becomes its target, and the target learns where it came
// from unless an earlier definition claimed it.
template <typename Spec>
void linkTransforms(const std::vector<Spec*>& specs) {
    // With keys a, b, a, where the second spec names "a", spec 1 gets target 0 and spec 0 gets
    // transformedFromIndex 1. If the third spec names "a" too, it also gets target 0, but spec 0
    // keeps 1.
    for (size_t i = 0; i < specs.size(); ++i) {
        Spec& spec = *specs[i];
        if (spec.transform_on_consume.empty())
            continue;
        for (size_t j = 0; j < specs.size(); ++j) {
            if (specs[j]->key == spec.transform_on_consume) {
                spec.transformTargetIndex = int32_t(j);
                break;
            }
        }
        // A key that matches nothing leaves transformTargetIndex as it was, so the value is
        // checked against the list's bounds before it is used.
        const int32_t target = spec.transformTargetIndex;
        if (target >= 0 && size_t(target) < specs.size() && specs[size_t(target)]->transformedFromIndex < 0)
            specs[size_t(target)]->transformedFromIndex = int32_t(i);
    }
}

bool hasTag(const std::vector<std::string>& tags, const std::string& tag) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

template <typename Spec, typename TagsOf>
void appendTagged(const std::vector<Spec*>& specs, const std::string& tag, TagsOf tagsOf, std::vector<int32_t>& out) {
    for (size_t i = 0; i < specs.size(); ++i) {
        if (hasTag(tagsOf(*specs[i]), tag))
            out.push_back(int32_t(i));
    }
}

}  // namespace

void resolveAnimationKey(const ContentTables* content, const std::string& key, int32_t& id) {
    if (key.empty())
        return;
    const std::map<std::string, ModelBlueprint*>& models = content->getModels();
    if (models.empty()) {
        log("WARNING, animation key " + key + " not found");
        return;
    }
    findAnimationIndex(models.begin()->second->animations, key, id);
}

void bindVehicleSlotAnimations(ContentTables& content) {
    for (VehicleSpec* spec : content.getVehicleSpecs()) {
        for (VehicleSlot& slot : spec->slots) {
            resolveAnimationKey(&content, slot.entering.animationKey, slot.entering.animationId);
            resolveAnimationKey(&content, slot.leaving.animationKey, slot.leaving.animationId);
            resolveAnimationKey(&content, slot.seated.animationKey, slot.seated.animationId);
        }
    }
}

void bindWeaponAnimations(ContentTables& content) {
    for (WeaponSpec* spec : content.getWeaponSpecs()) {
        // Ids are appended to the lists, never replaced, so a second run over the same specs would
        // double them.
        for (const auto& state : spec->stateAnimationKeys)
            appendAnimationIds(content, state.second, spec->stateAnimationIds[state.first]);
        for (const auto& stance : spec->stanceAnimationKeys) {
            for (const auto& state : stance.second)
                appendAnimationIds(content, state.second, spec->stanceAnimationIds[stance.first][state.first]);
        }
    }
}

void resolveTransformLinks(ContentTables& content) {
    const ContentTables& lists = content;
    // The lists are linked apart because a target index counts within one list: a weapon that
    // names a carry item's key finds no target here.
    linkTransforms(lists.getCarryItemSpecs());
    linkTransforms(lists.getWeaponSpecs());
}

void resolveWeaponSpawnInstances(ContentTables& content) {
    for (WeaponSpec* spec : content.getWeaponSpecs()) {
        // The class picks the table and the key the entry in it; a spec that lacks either keeps
        // its spawnInstanceIndex.
        if (spec->spawnInstanceClass != INSTANCE_NONE && !spec->spawnInstanceKey.empty())
            content.resolveInstanceKey(spec->spawnInstanceClass, spec->spawnInstanceKey, spec->spawnInstanceIndex);
    }
}

void resolveCallInstances(ContentTables& content) {
    const ContentTables& lists = content;
    for (CallSpec* call : lists.getCallSpecs()) {
        for (CallRound& round : call->rounds) {
            if (round.instanceClass == INSTANCE_NONE)
                continue;
            // The key wins over the tag: a round with both never looks at its tag. A key adds
            // exactly one index, while a tag adds one for each match, which may be none.
            if (!round.key.empty()) {
                int32_t index = -1;
                content.resolveInstanceKey(round.instanceClass, round.key, index);
                round.indexes.push_back(index);
                continue;
            }
            if (round.tag.empty())
                continue;
            switch (round.instanceClass) {
            case INSTANCE_VEHICLE:
                // Tagged vehicles at positions 0 and 2 add 0 and 2, in list order. The written
                // return type hands back a reference; a deduced one would copy the tag list for
                // each spec.
                appendTagged(lists.getVehicleSpecs(), round.tag,
                             [](const VehicleSpec& spec) -> const std::vector<std::string>& { return spec.tagNames; },
                             round.indexes);
                break;
            case INSTANCE_PROJECTILE:
                appendTagged(lists.getProjectileSpecs(), round.tag,
                             [](const GrenadeSpec& spec) -> const std::vector<std::string>& { return spec.tags; },
                             round.indexes);
                break;
            case INSTANCE_WEAPON:
                appendTagged(lists.getWeaponSpecs(), round.tag,
                             [](const WeaponSpec& spec) -> const std::vector<std::string>& { return spec.tagNames; },
                             round.indexes);
                break;
            // Tags are looked up for the three classes above only; a round of another class needs
            // a key to gain an index.
            default:
                break;
            }
        }
    }
}
