#pragma once

#include <OgrePrerequisites.h>

#include <string>

class GroundObject;
struct RenderFlags;
struct SplatParameters;
class TiXmlElement;


namespace Visual {

// Particle effects, splats and impact effects. Creates nothing on the
// server: every effect id is 0.
class EffectSystemInterface {
public:
    virtual ~EffectSystemInterface() = default;

    virtual void spawnEffect(int /*effectId*/, const Ogre::Vector3& /*position*/, const Ogre::Vector3& /*direction*/) {}
    virtual void spawnImpactEffect(const Ogre::Vector3& /*position*/, const Ogre::Vector3& /*normal*/,
                                   const Ogre::ColourValue&) {}
    virtual void playEffectAt(const Ogre::Vector3&, float, float) {}
    virtual void bulletHitEffect(const Ogre::Vector3& /*position*/, const Ogre::Vector3& /*direction*/) {}
    // A projectile hitting a character.
    virtual void playCharacterHit(const Ogre::Vector3& /*position*/, const Ogre::Vector3& /*direction*/) {}
    virtual void footstep(const Ogre::Vector3&, float /*heading*/, const GroundObject*, bool /*visible*/) {}
    virtual void addTireMark(const Ogre::Vector3& /*position*/, const Ogre::Vector3& /*direction*/,
                             int /*surfaceIndex*/) {}
    virtual int registerEffect(const std::string&, const TiXmlElement*) { return 0; }
    virtual int createEffect(const std::string& /*reference*/, const RenderFlags&) { return 0; }
    virtual int createSplat(const SplatParameters&) { return 0; }
    virtual void playEffect(int /*effectId*/, const Ogre::Vector3& /*position*/, const Ogre::Vector3& /*direction*/,
                            const Ogre::ColourValue&) {}
    virtual void update(float) {}
};

}  // namespace Visual
