/*
 * Plays the visual effects stored under a key for the context that asks for them. playIndex does
 * the matching and the playing; playIndexList and play decide which contexts to try and turn to
 * the entries with context -1 when none matched.
 */
#include "definitions/EffectTable.h"

#include "app/headless/VisualEffectSystemInterface.h"
#include "game/facets/PresentationFacet.h"

bool EffectTable::playIndex(PresentationFacet* presentation, int32_t key, int32_t contextIndex,
                            const Ogre::Vector3& position, const Ogre::Vector3& direction,
                            const Ogre::ColourValue& colour) const {
    const std::vector<EffectTableEntry>& entries = find(key);
    Visual::EffectSystemInterface* effects = presentation ? presentation->getEffectSystem() : nullptr;
    bool played = false;
    for (const EffectTableEntry& entry : entries) {
        if (entry.contextIndex != contextIndex)
            continue;
        // Without an effect system nothing is drawn, but the match still counts as played, so the
        // choice of context is the same with or without a presentation.
        if (effects)
            effects->playEffect(entry.effectId, position, direction,
                                entry.useColour ? colour : Ogre::ColourValue::White);
        played = true;
    }
    return played;
}

bool EffectTable::playIndexList(PresentationFacet* presentation, int32_t key,
                                const std::vector<int32_t>& contextIndexes, const Ogre::Vector3& position,
                                const Ogre::Vector3& direction, const Ogre::ColourValue& colour) const {
    // Runs from the back, so later contexts win: for {4, 7} the entries of 7 are tried first, then
    // those of 4, then the fallback. The first context with a match ends the search.
    for (auto index = contextIndexes.rbegin(); index != contextIndexes.rend(); ++index) {
        if (playIndex(presentation, key, *index, position, direction, colour))
            return true;
    }
    playIndex(presentation, key, -1, position, direction, colour);
    return true;
}

// A negative context skips the first lookup and goes straight to the fallback entries. The result
// is true on both paths.
bool EffectTable::play(PresentationFacet* presentation, int32_t key, int32_t contextIndex,
                       const Ogre::Vector3& position, const Ogre::Vector3& direction,
                       const Ogre::ColourValue& colour) const {
    // The one-context case of playIndexList, without building a list.
    if (contextIndex >= 0 && playIndex(presentation, key, contextIndex, position, direction, colour))
        return true;
    playIndex(presentation, key, -1, position, direction, colour);
    return true;
}
