/*
 * Creates the map's bases, hands the world's blocks to them, shares the bases among the factions
 * and answers searches over them. The registry's list of govern areas is the shared state:
 * createBase appends to it, and the other functions walk it in that order. Blocks go to bases by
 * distance, and the base a block then reports is what the border pass compares and what the
 * nearest-base searches return. Owners are written by divideBases, with -1 for an unowned base.
 * The border lists are a snapshot, so they must be rebuilt after blocks or owners change.
 */
#include "game/Game.h"

#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "factions/GovernArea.h"
#include "items/Item.h"
#include "world/World.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <OgreString.h>

#include <algorithm>
#include <cmath>

// The base joins the registry only after its capture zone has been set, so a call that throws
// leaves the list as it was. The returned pointer is the same one the list holds; deleting it
// would leave a dangling entry there.
GovernArea* Game::createBase(const Ogre::Vector3& centre, const Ogre::Vector3& size, const std::string& name,
                             const std::string& key, int32_t mapFactionIndex, bool capturable) {
    GovernArea* base = new GovernArea();
    // The list size before the push is the index the base will have after it: the first base gets
    // 0, the second 1. divideBases uses the ids in initial_bases as indices into this list, so the
    // order must not change later.
    base->init(this, int32_t(objectRegistry->getGovernAreas().size()));
    base->setKey(key);
    base->setNames(name, name);
    try {
        base->setCaptureZone(centre, size);
    } catch (...) {
        // The list does not hold the base yet, so it has to be freed here before the exception
        // goes on to the caller.
        delete base;
        throw;
    }
    base->setMapFactionIndex(mapFactionIndex);
    base->setCapturable(capturable);
    objectRegistry->mutableGovernAreas().push_back(base);
    return base;
}

namespace {

// Starting value for a nearest search. Since the comparison is a strict less-than, a base at this
// distance or farther is not found at all.
const float NO_DISTANCE = 1000000.0f;

}  // namespace

std::vector<GovernArea*> Game::getBasesByRelation(int32_t relationMode, int32_t factionId) const {
    std::vector<GovernArea*> bases;
    for (GovernArea* base : objectRegistry->getGovernAreas()) {
        if (matchesFactionRelation(relationMode, base->getOwnerId(), factionId))
            bases.push_back(base);
    }
    return bases;
}

std::vector<GovernArea*> Game::getBasesOwnedBy(int32_t factionId) const {
    return getBasesByRelation(SAME_FACTION, factionId);
}

// Narrower than getBasesOwnedBy: a base counts only if it also carries a map faction index.
// divideBases resets an index outside the faction range to -1 when it deals by map index, and such
// a base then drops out here whoever owns it.
std::vector<GovernArea*> Game::getMapBasesOwnedBy(int32_t factionId) const {
    std::vector<GovernArea*> bases;
    for (GovernArea* base : objectRegistry->getGovernAreas()) {
        if (base->getOwnerId() == factionId && base->getMapFactionIndex() >= 0)
            bases.push_back(base);
    }
    return bases;
}

namespace {

// The base whose own block lies nearest to the block among those the test
// lets through; the base the winning block belongs to is the answer.
template <typename Test>
GovernArea* findNearestBase(const std::vector<GovernArea*>& bases, const WorldBlock* block, Test test) {
    if (!block)
        return nullptr;
    // Distances run between block centres, so where a base stands inside its block makes no
    // difference. On a tie the base earlier in the list wins.
    const Ogre::Vector3 centre = block->getCenter();
    const WorldBlock* best = nullptr;
    float bestDistance = NO_DISTANCE;
    for (const GovernArea* base : bases) {
        // A base without a block has no position to measure from, so it is passed over even if the
        // test accepts it.
        if (!test(base) || !base->getWorldBlock())
            continue;
        const float distance = centre.distance(base->getWorldBlock()->getCenter());
        if (distance < bestDistance) {
            bestDistance = distance;
            best = base->getWorldBlock();
        }
    }
    return best ? best->getGovernArea() : nullptr;
}

}  // namespace

// Unowned bases count as foreign too, because their owner -1 differs from any real faction id.
GovernArea* Game::findNearestForeignBase(const WorldBlock* block, int32_t factionId) const {
    return findNearestBase(objectRegistry->getGovernAreas(), block,
                           [factionId](const GovernArea* base) { return base->getOwnerId() != factionId; });
}

// Passing -1 as the owner searches the unowned bases, which is how divideBases uses it.
GovernArea* Game::findNearestBaseOwnedBy(const WorldBlock* block, int32_t ownerId) const {
    return findNearestBase(objectRegistry->getGovernAreas(), block,
                           [ownerId](const GovernArea* base) { return base->getOwnerId() == ownerId; });
}

// The position is written only on success; on false it keeps the caller's value.
bool Game::findNearestForeignBasePosition(const WorldBlock* block, int32_t factionId, Ogre::Vector3& position) const {
    const GovernArea* base = findNearestForeignBase(block, factionId);
    if (!base || !base->getWorldBlock())
        return false;
    position = base->getWorldBlock()->getCenter();
    return true;
}

namespace {

// Blocks are given to the base whose block lies nearer than this.
const float ASSIGN_NO_DISTANCE = 100000.0f;
// Step 6 of the division aims at this share of the half world from the
// centre.
const float HOME_BASE_REACH = 0.9f;

// The match rules of a faction; the defaults for an index the settings lack.
FactionMatchSettings& divisionSettings(MatchSettings& settings, int32_t index) {
    // The fallback is one shared object, reset on each use so that a change made through an
    // earlier reference does not carry over. A reference to it is therefore good only until the
    // next call with an index outside the list.
    static FactionMatchSettings defaults;
    if (index < 0 || size_t(index) >= settings.factions.size()) {
        defaults = FactionMatchSettings();
        return defaults;
    }
    return settings.factions[size_t(index)];
}

}  // namespace

// Gives each block to the base with the nearest block centre, comparing it with all bases. The
// bases must already have their own blocks, since one without is skipped. A block with no base
// nearer than ASSIGN_NO_DISTANCE is left as it is.
void Game::assignBlocksToBases() {
    if (objectRegistry->getGovernAreas().empty()) {
        log("WARNING, no bases defined");
        // Every map needs a base: the blocks would have nobody to belong to.
        log("ERROR, map " + contentTables->getMapResourceLocation() + " has no bases");
        fatalError();
    }
    for (WorldBlock* block : blockGrid->getWorldBlocks()) {
        const Ogre::Vector3 centre = block->getCenter();
        GovernArea* best = nullptr;
        float bestDistance = ASSIGN_NO_DISTANCE;
        for (GovernArea* base : objectRegistry->getGovernAreas()) {
            if (!base->getWorldBlock())
                continue;
            const float distance = centre.distance(base->getWorldBlock()->getCenter());
            if (distance < bestDistance) {
                bestDistance = distance;
                best = base;
            }
        }
        if (best)
            best->addBlock(block);
    }
}

void Game::updateBorders() {
    // The lists are emptied but not resized, so there must already be one for each faction that
    // can own a base.
    for (std::vector<WorldBlock*>& list : blockGrid->getFactionBorderBlockLists())
        list.clear();
    const int32_t offsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int32_t column = 0; column < blockGrid->getColumnCount(); ++column) {
        for (int32_t row = 0; row < blockGrid->getRowCount(); ++row) {
            WorldBlock* block = blockGrid->getBlock(column, row);
            const GovernArea* base = block ? block->getGovernArea() : nullptr;
            if (!base)
                continue;
            // Only the four side neighbours count, not the diagonals. In a single row of blocks
            // owned by 0, 0 and 1, the middle block enters list 0 and the right one list 1, while
            // the left one enters none.
            for (const auto& offset : offsets) {
                const WorldBlock* neighbour = blockGrid->getBlock(column + offset[0], row + offset[1]);
                const GovernArea* other = neighbour ? neighbour->getGovernArea() : nullptr;
                // A neighbour of an unowned base passes this test, so a faction's edge towards
                // unowned land is also a border.
                if (!other || other->getOwnerId() == base->getOwnerId())
                    continue;
                const int32_t owner = base->getOwnerId();
                // An unowned base (a capture or the metagame can leave one)
                // borders for nobody.
                if (owner == -1)
                    break;
                if (owner < 0 || size_t(owner) >= blockGrid->getFactionBorderBlockLists().size()) {
                    log("ERROR, accessing an invalid faction related to borders, index=" + std::to_string(owner));
                    fatalError();
                }
                blockGrid->getFactionBorderBlockLists()[size_t(owner)].push_back(block);
                // One differing neighbour is enough. Going on would add the same block again for
                // each further one.
                break;
            }
        }
    }
}

// Works in three stages: a first base for each faction, then rounds up to the wanted counts, then
// rounds that deal out what is left. It expects the bases to be unowned at the start, because only
// bases given here are counted in assigned and the later loops stop on that count.
void Game::divideBases() {
    const int32_t factionCount = int32_t(objectRegistry->getFactions().size());
    const int32_t baseCount = int32_t(objectRegistry->getGovernAreas().size());
    std::vector<std::vector<GovernArea*>> owned(size_t(std::max(factionCount, 0)));
    int32_t assigned = 0;
    auto give = [&](GovernArea* base, int32_t faction) {
        // Owner, per-faction list and counter must change together: the searches look at the
        // owner, the quotas at the list and the loops at the counter.
        base->setOwnerId(faction);
        owned[size_t(faction)].push_back(base);
        ++assigned;
    };
    // The unowned base nearest to the faction's first base; none when the
    // nearest block belongs to a base already given away.
    auto takeNearest = [&](int32_t faction) {
        // Measured from the faction's first base and not its latest, so its land grows around its
        // home. The list must not be empty, which both callers check first.
        GovernArea* base = findNearestBaseOwnedBy(owned[size_t(faction)].front()->getWorldBlock(), -1);
        if (!base || base->getOwnerId() != -1)
            return false;
        give(base, faction);
        return true;
    };

    bool specificBases = false;
    // A single faction with listed bases is enough to turn off the map's own faction indices for
    // everyone.
    for (int32_t i = 0; i < factionCount; ++i)
        specificBases = specificBases || !divisionSettings(matchSettings, i).initial_bases.empty();

    if (!specificBases && hasMapFactionBase()) {
        std::vector<int32_t> mapping;
        for (int32_t i = 0; i < factionCount; ++i)
            mapping.push_back(i);
        const int32_t randomize = matchSettings.randomize_base_owner_faction_index;
        // 1 forces the shuffle and -1 leaves it to randomizeFactionIndex; with any other value
        // each map index goes to the faction of the same number.
        if (randomize == 1 || (randomize == -1 && randomizeFactionIndex)) {
            int32_t shuffled = factionCount;
            for (int32_t i = 0; i < factionCount; ++i) {
                if (hasZeroCapacity(i)) {
                    shuffled = factionCount - 1;
                    break;
                }
            }
            std::vector<int32_t> pool(mapping.begin(), mapping.begin() + std::max(shuffled, 0));
            // Draws without replacement, so no two map indices lead to the same faction. With
            // three factions and shuffled at 2 the pool is {0, 1}; drawing 1 and then 0 gives the
            // mapping {1, 0, 2}. The pool holds shuffled - j entries, so the modulo never divides
            // by zero.
            for (int32_t j = 0; j < shuffled; ++j) {
                const size_t k = size_t(randomInt()) % pool.size();
                mapping[size_t(j)] = pool[k];
                pool.erase(pool.begin() + std::ptrdiff_t(k));
            }
        }
        for (int32_t i = 0; i < factionCount; ++i)
            logVerbose("index " + std::to_string(i) + " to " + std::to_string(mapping[size_t(i)]));
        for (GovernArea* base : objectRegistry->getGovernAreas()) {
            const int32_t index = base->getMapFactionIndex();
            if (index < 0 || index >= factionCount) {
                // The base stays unowned for now and is left to the rounds below.
                base->setMapFactionIndex(-1);
                continue;
            }
            give(base, mapping[size_t(index)]);
        }
    } else {
        for (int32_t i = 0; i < factionCount; ++i) {
            for (int32_t id : divisionSettings(matchSettings, i).initial_bases) {
                // Ids outside the list are ignored, and so is a base already given. If two
                // factions name the same base, the one with the lower index gets it.
                if (id >= 0 && id < baseCount && objectRegistry->getGovernAreas()[size_t(id)]->getOwnerId() == -1)
                    give(objectRegistry->getGovernAreas()[size_t(id)], i);
            }
        }
        const float size = blockGrid->getWorld() ? blockGrid->getWorld()->getSize() : 0.0f;
        for (int32_t k = 0; k < factionCount; ++k) {
            if (!owned[size_t(k)].empty())
                continue;
            // Picks a random direction from the map's centre, so the home bases land in different
            // places from match to match. The pair is scaled to length 1; a length near zero is
            // left alone to avoid dividing by it.
            float a = randomRange(-1.0f, 1.0f);
            float b = randomRange(-1.0f, 1.0f);
            const float length = std::sqrt(a * a + b * b);
            if (length > 1e-8f) {
                a /= length;
                b /= length;
            }
            // For a world of size 1000 the target lies 450 from the centre: with a = 0 and b = 1
            // it is x = 950, z = 500.
            const float x = size / 2.0f + HOME_BASE_REACH * size / 2.0f * b;
            const float z = size / 2.0f + HOME_BASE_REACH * size / 2.0f * a;
            GovernArea* best = nullptr;
            float bestDistance = NO_DISTANCE;
            for (GovernArea* base : objectRegistry->getGovernAreas()) {
                if (base->getOwnerId() != -1 || !base->getWorldBlock())
                    continue;
                const Ogre::Vector3 centre = base->getWorldBlock()->getCenter();
                // Only x and z count, so the height of the ground does not affect the choice.
                const float distance = Ogre::Vector2(centre.x - x, centre.z - z).length();
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = base;
                }
            }
            if (best)
                give(best, k);
            else
                log("WARNING, problem at base divisioning, couldn't find initial base for " + std::to_string(k));
        }
    }

    // Up to the wanted counts, one base per faction and round.
    for (bool satisfied = false; !satisfied && assigned < baseCount;) {
        // Stays true only if no faction is still short in this pass. With wanted counts of 3 and 1
        // and one base each, two passes bring the first faction to 3 and a third finds nothing to
        // do.
        satisfied = true;
        bool progress = false;
        for (int32_t l = 0; l < factionCount && assigned < baseCount; ++l) {
            const int32_t wanted = divisionSettings(matchSettings, l).initial_occupied_bases;
            if (owned[size_t(l)].empty()) {
                log("WARNING, problem at start, no initial areas for faction " + std::to_string(l) + ", ignoring");
                continue;
            }
            // A wanted count below 1 means flexible: the faction waits here and takes its share in
            // the filling rounds.
            if (wanted < 1 || int32_t(owned[size_t(l)].size()) >= wanted)
                continue;
            satisfied = false;
            // The call has to stand on the left of the ||. On the right it would be skipped once
            // another faction had made progress in this pass.
            progress = takeNearest(l) || progress;
        }
        // Without this the loop would never end when factions are still short but no base can be
        // found for them.
        if (!satisfied && !progress)
            break;
    }

    // The rest to the flexible factions, one base each per round.
    bool fillerReset = false;
    while (assigned < baseCount) {
        bool allFixed = true;
        const int32_t before = assigned;
        for (int32_t l = 0; l < factionCount && assigned < baseCount; ++l) {
            const int32_t wanted = divisionSettings(matchSettings, l).initial_occupied_bases;
            if (owned[size_t(l)].empty()) {
                log("WARNING, problem at start, no initial areas for faction");
                continue;
            }
            // The opposite choice to the rounds above: factions that have reached a fixed count
            // sit out, and the flexible ones take a base.
            if (wanted >= 1 && int32_t(owned[size_t(l)].size()) >= wanted)
                continue;
            allFixed = false;
            takeNearest(l);
        }
        if (allFixed && !fillerReset) {
            log("WARNING, it appears faction initial bases were given, but total bases given doesn't match the "
                "base count in map,");
            log("also, none of the factions had flexible initial bases to work as a filler,");
            log("thus, initial occupied bases values for the first faction will be now reset as a safety measure");
            // Makes the first faction flexible so that it absorbs the rest. With 10 bases and two
            // factions fixed at 3, four remain and faction 0 ends with 7. The change stays in
            // matchSettings after this call.
            if (!matchSettings.factions.empty())
                matchSettings.factions[0].initial_occupied_bases = 0;
            fillerReset = true;
            // Skips the progress check below, since this pass gave nothing and would end the loop
            // before the reset could work. fillerReset allows this only once.
            continue;
        }
        if (assigned == before) {
            log("WARNING, base division made no progress, " + std::to_string(baseCount - assigned) +
                " bases stay unowned");
            break;
        }
    }
}

// Compares lower-cased copies, so case does not matter and the stored keys stay unchanged. The
// first match in list order wins, and id is written only when true is returned.
bool Game::findBaseIdByKey(const std::string& key, int32_t& id) const {
    std::string wanted = key;
    Ogre::StringUtil::toLowerCase(wanted);
    for (const GovernArea* area : objectRegistry->getGovernAreas()) {
        std::string areaKey = area->getKey();
        Ogre::StringUtil::toLowerCase(areaKey);
        if (areaKey == wanted) {
            id = area->getId();
            return true;
        }
    }
    return false;
}
