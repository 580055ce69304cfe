#pragma once

#include <OgrePrerequisites.h>

#include "app/KeyListener.h"
#include "app/MouseListener.h"

#include <OgreColourValue.h>

#include <string>
#include <vector>

class Character;


namespace Visual {

// The heads-up display. On the server it shows nothing, has no dialog, chat
// or map open and takes no key or mouse event, so the game hands every input
// event to the input handler.
class HudInterface {
public:
    virtual ~HudInterface() = default;

    virtual void refresh() {}
    virtual void reset() {}
    virtual void refreshPlayerMarkers() {}
    virtual void refreshPlayerMarkers(bool) {}
    virtual void update(float) {}
    virtual void frameUpdate(float) {}
    virtual void gameLoaded() {}
    // The game's command-line words, for options of the display.
    virtual void setArguments(const std::vector<std::string>&) {}
    virtual void setFactionColour(const Ogre::ColourValue&) {}

    virtual void showSpeech(const Character*, const std::string& /*text*/, int /*kind*/ = 0, float /*value*/ = 0.0f) {}
    // A text on the map at a position, for the players of one faction (-1:
    // all of them).
    virtual void showMessage(const std::string& /*text*/, const Ogre::Vector3& /*position*/, int /*kind*/,
                             int /*factionId*/) {}
    // A message line; answers whether it was shown (a commander message plays
    // its sound only then).
    virtual bool addMessage(const std::string& /*text*/, float /*duration*/ = -1.0f, int /*messageClass*/ = 0,
                            const Ogre::ColourValue& = Ogre::ColourValue::White) {
        return false;
    }
    virtual void showNotification(const std::string& /*text*/, float /*duration*/ = -1.0f, bool = false) {}
    virtual void showFloatingText(const std::string&, const Ogre::Vector3&, float /*duration*/ = -1.0f) {}
    // A badge or kill streak image; a duration of -1 means the display's own.
    virtual void showKillStreak(const std::string& /*image*/, const std::string& /*secondImage*/,
                                float /*duration*/ = -1.0f) {}
    virtual void journalEntryCompleted(int /*entryIndex*/) {}
    virtual void showMatchResult(bool) {}
    virtual void campaignStatusChanged() {}

    // Focus queries.
    virtual bool isDialogOpen() { return false; }
    virtual bool isChatOpen() { return false; }
    virtual bool isMapOpen() { return false; }

    virtual void chatLogChanged() {}
    virtual bool keyPressed(const KeyEvent&) { return false; }
    virtual bool keyReleased(const KeyEvent&) { return false; }
    virtual bool mousePressed(const MouseEvent&) { return false; }
    virtual bool mouseReleased(const MouseEvent&) { return false; }
    virtual void onlineStopped() {}
    virtual void playerListChanged() {}
    virtual void setMapViewOverlay(const std::string&) {}
    virtual void scoresChanged() {}
};

}  // namespace Visual
