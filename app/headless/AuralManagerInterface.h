#pragma once

#include <OgrePrerequisites.h>

#include "app/headless/AuralObject.h"
#include "app/headless/AuralSettingsInterface.h"

#include <string>

class SoundEntry;
class TiXmlElement;


namespace Aural {

// The game's sound output. The dedicated server instantiates this class
// itself: nothing is played and no sound is known. Its volumes are those of
// its base.
class ManagerInterface : public SettingsInterface {
public:
    static constexpr int NO_SOUND = -1;

    // The scene's "listener" element of the map configuration.
    virtual void configureListener(const TiXmlElement*) {}
    // Loads a sound file and answers the index it is played by.
    virtual int soundIndex(const std::string&, int /*priority*/) { return NO_SOUND; }
    // The caller owns the object.
    virtual Object* createSoundObject() { return new Object(); }
    // Called when the map's world has been loaded (or is loaded again).
    virtual void clearSounds() {}
    // Whether the player's surroundings (water, active blocks) are audible.
    virtual void setPlayerSurroundingsActive(bool) {}
    virtual void dayTimeChanged(float /*previous*/, float /*current*/, bool /*force*/) {}
    virtual void update(float) {}
    virtual void playSoundAt(int, const Ogre::Vector3&, float /*volume*/, float /*pitchVariety*/ = -1.0f) {}
    virtual void playSound(int, float /*volume*/, float /*pitch*/ = 0.0f) {}
    virtual void playSoundRecordAt(const SoundEntry&, const Ogre::Vector3&, float /*volumeFactor*/ = 0.5f) {}
    virtual void playDefaultSoundtrack() {}
    virtual void stopSoundtrack() {}
    virtual void startSoundtrack(int) {}
    virtual void endSoundtrack(int) {}
    // Asks the manager to bring itself up to date with the game (after a
    // snapshot, a new match or a reset of the presentation).
    virtual void refresh() {}
};

}  // namespace Aural
