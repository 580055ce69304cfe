#pragma once

#include <OgreColourValue.h>
#include <OgreVector.h>

#include "definitions/KeyedEntries.h"

#include <cstdint>
#include <vector>

class PresentationFacet;

// One visual effect of a definition, for one context (a tag id or similar;
// -1 is the fallback of contexts without entries of their own).
struct EffectTableEntry {
    int32_t key = 0;
    bool useColour = true;
    int32_t effectId = -1;
    int32_t contextIndex = -1;
};

// Effects of a definition by key.
class EffectTable : public KeyedEntries<EffectTableEntry> {
public:
    // Plays every entry of the key with that context index; true when any.
    bool playIndex(PresentationFacet* presentation, int32_t key, int32_t contextIndex, const Ogre::Vector3& position,
                   const Ogre::Vector3& direction, const Ogre::ColourValue& colour) const;
    // The last context of the list that has entries plays; when none has,
    // the fallback entries play.
    bool playIndexList(PresentationFacet* presentation, int32_t key, const std::vector<int32_t>& contextIndexes,
                       const Ogre::Vector3& position, const Ogre::Vector3& direction,
                       const Ogre::ColourValue& colour) const;
    bool play(PresentationFacet* presentation, int32_t key, int32_t contextIndex, const Ogre::Vector3& position,
              const Ogre::Vector3& direction, const Ogre::ColourValue& colour) const;
};

// One plain effect of a definition.
struct EffectEntry {
    int32_t key = 0;
    int32_t effectId = -1;
};

// Plain effects of a definition by key, in the order added.
class EffectList : public KeyedEntries<EffectEntry> {};
