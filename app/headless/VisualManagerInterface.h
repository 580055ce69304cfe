#pragma once

#include "app/headless/VisualEffectSystemInterface.h"
#include "app/headless/VisualGeneratorInterface.h"
#include "app/headless/VisualObject.h"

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
// nothing to show.
class ManagerInterface {
public:
    virtual ~ManagerInterface() = default;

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
    // Every mesh the content asked for has been made.
    virtual void meshesCompleted() {}
    // The scene is complete; the argument says how it was loaded (0: by the
    // game's own initialisation).
    virtual void sceneReady(int) {}
    // Map viewing instead of a battle.
    virtual void enterMapMode() {}
    virtual void shutdown() {}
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

    // User settings.
    virtual void setGlobalParticleEffect(bool) {}
    virtual void setWaterDetail(int) {}
    virtual void setSurfaceEffect(bool) {}
    virtual void setShadows(int) {}
    virtual int shadows() { return 0; }
    virtual void setPostProcessing(bool) {}
    virtual bool postProcessing() { return false; }
    virtual void setIsolines(float) {}
    virtual void setBackLineIntensity(float) {}
    virtual void setVoxelSizeAdjust(float) {}
    virtual void setVoxelShading(bool) {}
    virtual void setShadowDepthBias(float) {}
    virtual void setCameraSmoothFactor(float) {}
    virtual float cameraSmoothFactor() { return 1.0f; }
    virtual void setFovVisualizationMode(int) {}
    virtual int fovVisualizationMode() { return 0; }
    virtual void setGroundDecoration(bool) {}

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
