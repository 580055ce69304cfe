/*
 * Keeps surface records in one map by index and tag ids in another by name. The surface accessors
 * go through one lookup that creates what it does not find, so even a getter can raise the surface
 * count and the highest index. Tags are numbered in order of first use, whether a surface or a
 * plain id lookup names them first.
 */
#include "world/SurfaceRegistry.h"

#include "core/Log.h"
#include "core/RandomGenerator.h"

#include <map>

namespace {

std::map<int32_t, SurfaceRecord> surfaces;
std::map<std::string, int32_t> tags;
int32_t staticObjectSurfaceIndex = 0;
int32_t platformSurfaceIndex = 0;

// The reference stays valid while other records are added, since a std::map does not move its
// elements; clearing the registry ends it.
SurfaceRecord& record(int32_t index) { return surfaces[index]; }

// A name not in the map gets the next free id, so no two names share one.
int32_t enterTag(const std::string& name) {
    auto found = tags.find(name);
    if (found != tags.end()) {
        return found->second;
    }
    // Taken before the insertion makes the map grow: with two names known, the third gets id 2.
    // Ids stay unique because names are never erased singly.
    int32_t id = int32_t(tags.size());
    tags[name] = id;
    return id;
}

}  // namespace

void setSurfaceColor(int32_t index, const Ogre::ColourValue& colour) { record(index).colour = colour; }
Ogre::ColourValue getSurfaceColor(int32_t index) { return record(index).colour; }
void setSurfaceFriction(int32_t index, float friction) { record(index).friction = friction; }
float getSurfaceFriction(int32_t index) { return record(index).friction; }
void setSurfaceDrag(int32_t index, float drag) { record(index).drag = drag; }
float getSurfaceDrag(int32_t index) { return record(index).drag; }
void setSurfaceStepSoundVolume(int32_t index, float volume) { record(index).stepSoundVolume = volume; }
float getSurfaceStepSoundVolume(int32_t index) { return record(index).stepSoundVolume; }
void addSurfaceStepSound(int32_t index, int32_t soundId) { record(index).stepSounds.push_back(soundId); }

int32_t pickSurfaceStepSound(int32_t index) {
    const std::vector<int32_t>& sounds = record(index).stepSounds;
    if (sounds.empty()) {
        return -1;
    }
    // The cast to an unsigned type comes before the remainder, so a negative number could not give
    // a negative index. With 3 sounds, 7 picks index 1.
    return sounds[size_t(randomInt()) % sounds.size()];
}

void setSurfaceStepDust(int32_t index, const Ogre::ColourValue& colour, float size) {
    SurfaceRecord& surface = record(index);
    surface.stepDustColour = colour;
    surface.stepDustSize = size;
}

Ogre::ColourValue getSurfaceStepDustColor(int32_t index) { return record(index).stepDustColour; }
float getSurfaceStepDustSize(int32_t index) { return record(index).stepDustSize; }
bool hasSurfaceStepDust(int32_t index) { return record(index).stepDustSize > 0.0f; }

void setSurfaceTag(int32_t index, const std::string& name) {
    SurfaceRecord& surface = record(index);
    surface.tagName = name;
    if (name.empty()) {
        return;
    }
    // Looked up here first so that the log line appears only for a new tag.
    auto found = tags.find(name);
    if (found != tags.end()) {
        surface.tagId = found->second;
        return;
    }
    int32_t id = enterTag(name);
    log("setting tag " + name + ", index=" + std::to_string(id));
    surface.tagId = id;
}

std::string getSurfaceTagName(int32_t index) { return record(index).tagName; }
int32_t getSurfaceTagId(int32_t index) { return record(index).tagId; }

int32_t getTagId(const std::string& name) {
    if (name.empty()) {
        return -1;
    }
    return enterTag(name);
}

// The map is ordered by index, so its last key is the largest. Indices may have gaps: records 0
// and 7 give a highest index of 7 but a count of 2.
int32_t getHighestSurfaceIndex() { return surfaces.empty() ? -1 : surfaces.rbegin()->first; }
int32_t getSurfaceCount() { return int32_t(surfaces.size()); }

void setStaticObjectSurfaceIndex(int32_t index) { staticObjectSurfaceIndex = index; }
int32_t getStaticObjectSurfaceIndex() { return staticObjectSurfaceIndex; }
void setPlatformSurfaceIndex(int32_t index) { platformSurfaceIndex = index; }
int32_t getPlatformSurfaceIndex() { return platformSurfaceIndex; }

// Tag numbering starts again from 0, so an id obtained earlier may then belong to another name.
void clearSurfaceRegistry() {
    surfaces.clear();
    tags.clear();
}
