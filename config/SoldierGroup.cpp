/*
 * Keeps the data of one kind of soldier and makes the random choices from it. Setup fills the
 * group through its add, set, load and copy methods; chooseModel, pickRandomName and
 * AttributeDistribution::pick then draw from that data without changing it. The resource lists
 * point to definitions held elsewhere, and they are saved as keys and restored through
 * applyResourceChanges. The character specifications are owned, so copyFrom clones them but copies
 * the list pointers as they are.
 */
#include "config/SoldierGroup.h"

#include "app/Packages.h"
#include "config/CharacterAiSpec.h"
#include "config/CharacterSpec.h"
#include "config/ResourceChanges.h"
#include "core/FileUtil.h"
#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "core/XmlUtil.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/ContentTables.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "items/CallSpec.h"

#include <tinyxml.h>

// Weights 1 and 3 give the keys 1 and 4, so the first range covers draws from 0 to 1 and the
// second those from 1 to 4.
void AttributeDistribution::add(float weight, float min, float max) {
    // Summed as floats: a huge sum becomes infinity rather than undefined.
    const float key = weight + (mEntries.empty() ? 0.0f : mEntries.rbegin()->first);
    mEntries[key] = Range{min, max};
}

float AttributeDistribution::pick() const {
    if (mEntries.empty())
        return 0.0f;
    const float x = randomRange(0.0f, mEntries.rbegin()->first);
    // The map is sorted by key, so the first key above the draw is the right one: with keys 1 and
    // 4 a draw of 0.5 takes the first range and 2.0 the second.
    for (const auto& entry : mEntries) {
        if (entry.first > x)
            return randomRange(entry.second.min, entry.second.max);
    }
    // Reached when no key lies above the draw, as with a draw equal to the largest key.
    return 0.0f;
}

std::vector<int32_t> makeEmptySlotIndexList() {
    return std::vector<int32_t>(SOLDIER_SLOT_COUNT, -1);
}

SoldierGroup::SoldierGroup(int32_t id, const std::string& name)
    : mId(id), mName(name), mItemClassExistence{{0, 1.1f}, {1, 0.5f}, {2, 0.75f}, {4, 0.04f}} {}

// Defined here because the header only forward declares the specification classes, and unique_ptr
// needs their full types to delete them.
SoldierGroup::~SoldierGroup() = default;

// The fallback is not stored in the group, so hasCharacterSpec stays false and copyFrom passes on
// the absence rather than a copy of the default.
CharacterSpec* SoldierGroup::getCharacterSpec() const {
    return mCharacterSpec ? mCharacterSpec.get() : getDefaultCharacterSpec();
}

// Takes ownership, so the pointer must come from new and have no other owner.
void SoldierGroup::setCharacterSpec(CharacterSpec* spec) {
    mCharacterSpec.reset(spec);
}

void SoldierGroup::setCharacterAiSpec(CharacterAiSpec* spec) {
    mCharacterAiSpec.reset(spec);
}

void SoldierGroup::addModel(const std::string& name, const std::vector<int32_t>& slotRequirements, float rankLow,
                            float rankHigh) {
    SoldierModel model;
    model.name = name;
    model.slotRequirements = slotRequirements;
    model.rankLow = rankLow;
    model.rankHigh = rankHigh;
    mModels.push_back(model);
}

namespace {

// The score of one slot or of the rank range: two matching slots and a matching range make 0.6.
const float DEMAND_WEIGHT = 0.2f;
// Far below the weight of one demand, so scores that differ by a whole demand are not taken for a
// tie.
const float SCORE_TOLERANCE = 0.001f;

// Keeps the candidates of the best score within the tolerance.
void offerCandidate(std::vector<int32_t>& candidates, float& best, int32_t index, float score) {
    // The caller starts best at -1, so the first candidate is kept. After a 0.2, a 0.4 empties the
    // list and becomes the best; a second 0.4 joins it, and a later 0.2 is dropped here.
    if (score < best - SCORE_TOLERANCE)
        return;
    if (score > best + SCORE_TOLERANCE) {
        candidates.clear();
        best = score;
    }
    candidates.push_back(index);
}

}  // namespace

// Each model is either ruled out by a demand that is not met or scored twice, by demands met and
// by demands left open. The two kinds of candidates are collected apart, and the open ones are
// used only when there is no specific one.
int32_t SoldierGroup::chooseModel(const std::vector<int32_t>& slots, float authority) const {
    // Models that match something specific beat those that only make no
    // demands, whatever their count of open demands.
    std::vector<int32_t> specificCandidates;
    std::vector<int32_t> openCandidates;
    float bestSpecific = -1.0f;
    float bestOpen = -1.0f;
    for (size_t i = 0; i < mModels.size(); ++i) {
        const SoldierModel& model = mModels[i];
        float specific = 0.0f;
        float open = 0.0f;
        bool candidate = true;
        // Stops at the shorter list, so a demand beyond the end of the given slots is not checked.
        for (size_t j = 0; j < model.slotRequirements.size() && j < slots.size(); ++j) {
            if (model.slotRequirements[j] == -1) {
                open += DEMAND_WEIGHT;
            } else if (model.slotRequirements[j] == slots[j]) {
                specific += DEMAND_WEIGHT;
            } else {
                candidate = false;
                break;
            }
        }
        if (!candidate)
            continue;
        // Both ends of the range are included. Authority outside it rules the model out even when
        // all its slots match.
        if (model.rankLow >= 0.0f) {
            if (authority < model.rankLow || authority > model.rankHigh)
                continue;
            specific += DEMAND_WEIGHT;
        } else {
            open += DEMAND_WEIGHT;
        }
        // A model with one matching slot and the other four slots and the rank open has specific
        // 0.2 and open 1.0; it still beats one that is open everywhere with 1.2.
        if (specific > 0.0f)
            offerCandidate(specificCandidates, bestSpecific, int32_t(i), specific);
        else
            offerCandidate(openCandidates, bestOpen, int32_t(i), open);
    }
    const std::vector<int32_t>* chosen = &specificCandidates;
    if (chosen->empty())
        chosen = &openCandidates;
    // Drawn before the check for candidates, so the random sequence moves on equally whether or
    // not a model fits.
    const int32_t draw = randomInt();
    if (chosen->empty())
        return 0;
    // The cast to an unsigned type keeps the remainder a valid index even for a negative draw.
    const int32_t index = (*chosen)[size_t(draw) % chosen->size()];
    return index >= 0 && size_t(index) < mModels.size() ? index : 0;
}

void SoldierGroup::copyFrom(const SoldierGroup& source) {
    mModels = source.mModels;
    mSpawnScore = source.mSpawnScore;
    if (source.mCharacterSpec) {
        // The clone is complete before the old specification is released by the assignment below.
        std::unique_ptr<CharacterSpec> spec(new CharacterSpec());
        *spec = *source.mCharacterSpec;
        mCharacterSpec = std::move(spec);
    } else {
        mCharacterSpec.reset();
    }
    mCharacterAiSpec.reset(source.mCharacterAiSpec ? new CharacterAiSpec(*source.mCharacterAiSpec)
                                                   : new CharacterAiSpec());
    mItemClassExistence = source.mItemClassExistence;
    mBackpackItemProbability = source.mBackpackItemProbability;
    mRpDistribution = source.mRpDistribution;
    mXpDistribution = source.mXpDistribution;
    mWeapons = source.mWeapons;
    mProjectiles = source.mProjectiles;
    mCarryItems = source.mCarryItems;
    mVehicles = source.mVehicles;
    mCalls = source.mCalls;
    mFirstNames = source.mFirstNames;
    mLastNames = source.mLastNames;
    mSquadMemberXpCost = source.mSquadMemberXpCost;
    mSquadSizeXpCap = source.mSquadSizeXpCap;
    mMaxXp = source.mMaxXp;
    mMaxRp = source.mMaxRp;
}

// The lists are emptied first because applyResourceChanges edits what is already there. A saved
// key that no longer names a definition is dropped.
void SoldierGroup::readResources(const TiXmlElement* element, const ContentTables* content) {
    if (!element || !content)
        return;
    mWeapons.clear();
    mProjectiles.clear();
    mCarryItems.clear();
    mVehicles.clear();
    mCalls.clear();
    applyResourceChanges(*content, this, element);
}

namespace {

template <typename Spec>
void writeResourceList(TiXmlElement& element, const char* childName, const std::vector<Spec*>& list) {
    for (const Spec* spec : list) {
        // Reading back finds definitions by key, so an entry without one could not be restored.
        if (!spec || spec->key.empty())
            continue;
        TiXmlElement child(childName);
        setAttribute(&child, "key", spec->key);
        element.InsertEndChild(child);
    }
}

}  // namespace

void SoldierGroup::writeResources(TiXmlElement* parent) const {
    if (!parent)
        return;
    // readResources does not look at name and id, so finding the group that an element belongs to
    // is left to the caller.
    TiXmlElement element("resources");
    setAttribute(&element, "name", mName);
    setIntAttribute(&element, "id", mId);
    writeResourceList(element, "weapon", mWeapons);
    writeResourceList(element, "projectile", mProjectiles);
    writeResourceList(element, "carry_item", mCarryItems);
    writeResourceList(element, "vehicle", mVehicles);
    writeResourceList(element, "call", mCalls);
    // TinyXML inserts a clone of the element, so the lists must be complete by now; later changes
    // to the local one would be lost.
    parent->InsertEndChild(element);
}

void SoldierGroup::setNames(const std::vector<std::string>& first, const std::vector<std::string>& last) {
    mFirstNames = first;
    mLastNames = last;
}

namespace {

void loadNameList(const std::string& file, std::vector<std::string>& list) {
    const std::string path = findResourcePath(file, ContentTables::getSessionResourceGroup());
    log("loading names in " + path + ", " + file);
    readLines(path, list, true);
}

}  // namespace

// Both lists are cleared here because loadNameList does not do it itself.
void SoldierGroup::loadNames(const std::string& firstFile, const std::string& lastFile) {
    mFirstNames.clear();
    mLastNames.clear();
    loadNameList(firstFile, mFirstNames);
    loadNameList(lastFile, mLastNames);
}

// The first name is drawn before the last. The space is added only after a first name, so a group
// with last names alone gets no leading blank; with both lists empty the name is empty.
std::string SoldierGroup::pickRandomName() const {
    std::string name;
    if (!mFirstNames.empty())
        name = mFirstNames[size_t(randomInt()) % mFirstNames.size()];
    if (!mLastNames.empty()) {
        if (!name.empty())
            name += " ";
        name += mLastNames[size_t(randomInt()) % mLastNames.size()];
    }
    return name;
}
