#pragma once

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Crosshair;
class GameInputHandler;
class SoundTable;
class TiXmlElement;

namespace Aural {
class ManagerInterface;
}
namespace Verlet {
class ParticleSystem;
}
namespace Visual {
class EffectSystemInterface;
class HudInterface;
class ManagerInterface;
}

// Texts, chat and what the players are shown and hear: the HUD, the
// visual and sound managers and the time of day.
class PresentationFacet {
public:
    virtual Verlet::ParticleSystem* getBodyParticleSystem() const = 0;
    virtual Verlet::ParticleSystem* getItemParticleSystem() const = 0;
    virtual GameInputHandler* getInputHandler() const = 0;
    virtual Visual::HudInterface* getHud() const = 0;
    virtual Crosshair* getCrosshair() const = 0;
    virtual Visual::EffectSystemInterface* getEffectSystem() const = 0;
    virtual Visual::ManagerInterface* getVisualManager() const = 0;
    virtual Aural::ManagerInterface* getAuralManager() const = 0;
    // The key itself when it has no translation.
    virtual std::string getText(const std::string& key, bool warn) = 0;
    // A present attribute: its translation into text and its own text into
    // rawKey when given; an absent one leaves both.
    virtual void readTranslatedText(const TiXmlElement* element, const std::string& name, std::string& text,
                                    std::string* rawKey = nullptr) = 0;
    virtual void addCommanderMessage(const std::string& text, const Ogre::ColourValue& colour, float value,
                                     float strength) = 0;
    // From the commander when the machine id is not a user's.
    virtual void addChatLine(int32_t machineId, const std::string& text, int32_t value) = 0;
    virtual Ogre::ColourValue getChatColour(int32_t machineId, bool useUserColour) const = 0;
    // Time of day.
    virtual bool isNight() const = 0;
    // 1.0 at the brightest, 0.75 at the darkest.
    virtual float getDaylightFactor() const = 0;
    // Presentation pass-throughs.
    virtual void showHudMessage(const std::string& text) = 0;
    virtual void notifyHudMatchOver() = 0;
    virtual void setMapViewOverlay(const std::string& texture) = 0;
    virtual void setScoreEntry(int32_t index, const std::pair<std::string, Ogre::ColourValue>& entry) = 0;
    virtual const std::vector<std::pair<std::string, Ogre::ColourValue>>& getScoreEntries() const = 0;
    virtual void setScoreMaxText(const std::string& text) = 0;
    // The playing soundtrack's file; empty when none plays.
    virtual void setSoundtrack(const std::string& fileName) = 0;
    virtual const std::string& getScoreMaxText() const = 0;
    virtual void playSoundVariant(const SoundTable* table, int32_t soundId, const std::vector<int32_t>& offsets,
                                  const Ogre::Vector3& position) = 0;
    virtual bool isFovEnabled() const = 0;

protected:
    ~PresentationFacet() = default;
};
