#pragma once

#include "app/headless/VisualEffectSystemInterface.h"
#include "app/headless/VisualGeneratorInterface.h"
#include "app/headless/VisualObject.h"
#include "app/headless/VisualSettingsInterface.h"

#include <OgreColourValue.h>
#include <OgreQuaternion.h>
#include <OgreRay.h>
#include <OgreVector.h>

#include <string>

class Bullet;
class CameraController;
class Character;
class Crosshair;
class Grenade;
class Item;
class ModelBlueprint;
class TiXmlDocument;
class TiXmlElement;
class Vehicle;
class WorldBlock;

namespace Visual {

// The game's visual manager: scene, camera, models and the visuals of game
// objects. The dedicated server instantiates this class itself; the visual
// factories hand out do-nothing objects and every query answers that there is
// nothing to show. Its user settings are those of its base.
class ManagerInterface : public SettingsInterface {
public:
    // Factories. The object factories hand their result to the game object's
    // own setter, except the static-object one, whose result is the caller's.
    virtual EffectSystemInterface* createEffectSystem() { return new EffectSystemInterface(); }
    virtual Object* createBulletVisual(Bullet*) { return new Object(); }
    virtual Object* createGrenadeVisual(Grenade*) { return new Object(); }
    virtual Object* createCharacterVisual(Character*, const std::string& /*meshName*/,
                                          const Ogre::ColourValue& /*colour*/, const ModelBlueprint*) {
        return new Object();
    }
    virtual Object* createVehicleVisual(Vehicle*, const std::string& /*modelName*/) { return new Object(); }
    virtual Object* createWorldBlockVisual(WorldBlock*) { return new Object(); }
    virtual Object* createStaticObjectVisual(const std::string& /*meshName*/, const Ogre::Vector3&,
                                             const Ogre::Quaternion&) {
        return new Object();
    }
    virtual Object* createItemVisual(Item*, const std::string& /*modelName*/, const std::string& /*texture*/) {
        return new Object();
    }
    virtual Object* createCrosshairVisual(Crosshair*) { return new Object(); }
    // The caller owns the generator.
    virtual GeneratorInterface* createGenerator() { return new GeneratorInterface(); }

    // Loading of the map and its content.
    virtual void finalizeStaticGeometry() {}
    virtual void worldObjectsLoaded() {}
    virtual void objectsLoaded() {}
    virtual void createBackLines() {}
    virtual void registerModel(const std::string& /*name*/, const TiXmlDocument*) {}
    virtual void createItemMesh(const std::string& /*meshName*/, const TiXmlDocument*,
                                const std::string& /*material*/) {}
    virtual void setGlobalEffect(const std::string&) {}
    virtual void setShowBaseNamesInMapView(bool) {}
    virtual void configureCamera(const TiXmlElement*) {}
    virtual void setVoxelSize(float) {}
    virtual int particleEffectIndex(const std::string&) { return -1; }
    // Whether characters' visuals follow their skeletons; character creation
    // sets its skeleton's binding flag from the answer.
    virtual bool updatesSkeletons() { return true; }

    // Per frame and per step.
    virtual void frameStarted(float) {}
    virtual void frameUpdate(float) {}
    virtual void update(float) {}
    virtual void setPlayerSurroundingsActive(bool) {}
    virtual void setDayLighting(const Ogre::ColourValue& /*ambient*/, float /*dayAngle*/, float /*dt*/) {}

    // Camera and the local player.
    virtual Ogre::Ray cursorRay() { return Ogre::Ray(Ogre::Vector3::ZERO, Ogre::Vector3::NEGATIVE_UNIT_Y); }
    virtual CameraController* cameraController() { return nullptr; }
    // A kick or shake of the player's view (firing, explosions nearby).
    virtual void requestVisualCue(const Ogre::Vector3& /*direction*/, float /*strength*/) {}
    virtual void setPlayerCharacter(Character*, bool /*firstSpawn*/) {}

    // Game events.
    virtual void explosionCreated() {}
    virtual void gameLoaded() {}
    virtual void resetView() {}
    virtual void gameStateChanged() {}
    virtual void settingsLoaded() {}
    virtual void localPlayerCreated() {}
    virtual void factionsInitialised(int) {}
    // The static world is about to be rebuilt.
    virtual void clearWorld() {}
};

}  // namespace Visual
