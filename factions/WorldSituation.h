#pragma once

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

// A side of the wider war; its id is the metagame's, not a battle faction's.
struct WorldSituationFaction {
    std::string name = "unnamed faction";
    Ogre::ColourValue colour = Ogre::ColourValue::White;
};

// What regions and free visuals share: a textured rectangle.
struct WorldSituationShape {
    Ogre::Vector2 position = Ogre::Vector2::ZERO;
    Ogre::Vector2 size = Ogre::Vector2::ZERO;
    // In the order of the texture_rect value; zero until given.
    Ogre::Vector4 textureRect = Ogre::Vector4::ZERO;
    Ogre::ColourValue colour = Ogre::ColourValue::White;
    float rotation = 0.0f;
};

// A faction's share of a region; none for a faction the record lacks.
struct WorldSituationOccupant {
    WorldSituationFaction* faction = nullptr;
    float value = 1.0f;
};

// A named area of the overview; its owner and occupants point at entries of
// the same record's factions.
struct WorldSituationRegion : WorldSituationShape {
    std::string name = "unnamed region";
    WorldSituationFaction* owner = nullptr;
    std::vector<WorldSituationOccupant> occupants;
};

typedef WorldSituationShape WorldSituationVisual;

// The overview of the war around the battle that the metagame draws for the
// players. The server only passes it on to its clients.
class WorldSituation {
public:
    typedef std::map<int32_t, WorldSituationVisual> Layer;

    WorldSituation() = default;
    virtual ~WorldSituation() = default;
    WorldSituation(const WorldSituation&) = delete;
    WorldSituation& operator=(const WorldSituation&) = delete;

    // Factions, regions and layers, each in ascending id.
    void write(std::ostream& out) const;
    // Replaces the whole content. The bytes come from the server: when they
    // end short or a count exceeds them, false and the content stays as it
    // was.
    bool read(std::istream& in);

    // The metagame's command edits these in place.
    std::map<int32_t, WorldSituationFaction>& getFactions() { return mFactions; }
    std::map<int32_t, WorldSituationRegion>& getRegions() { return mRegions; }
    std::map<int32_t, Layer>& getLayers() { return mLayers; }
    const std::map<int32_t, WorldSituationFaction>& getFactions() const { return mFactions; }
    const std::map<int32_t, WorldSituationRegion>& getRegions() const { return mRegions; }
    const std::map<int32_t, Layer>& getLayers() const { return mLayers; }

private:
    // The id of the entry, -1 for none or an entry not in the record.
    int32_t findFactionId(const WorldSituationFaction* faction) const;

    std::map<int32_t, WorldSituationRegion> mRegions;
    std::map<int32_t, WorldSituationFaction> mFactions;
    std::map<int32_t, Layer> mLayers;
};
