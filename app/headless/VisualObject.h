#pragma once

#include <OgrePrerequisites.h>


namespace Visual {

// The display counterpart of a game object (character, bullet, item,
// vehicle, world block, static object). It has no effect on the server, and
// answers that nothing is visible.
class Object {
public:
    virtual ~Object() = default;
    virtual void setPosition(const Ogre::Vector3&) {}
    virtual void setVisible(bool) {}
    virtual void show() {}
    virtual void hide() {}
    virtual void update() {}
    virtual void update(float) {}
    virtual void enterWorld() {}
    virtual void leaveWorld() {}
    virtual void onPersonSet() {}
    virtual void onDryLand() {}
    virtual void onWater() {}
    virtual void onGround() {}
    virtual bool isVisible() { return false; }
    virtual bool isInView() { return false; }
    virtual bool isWithin(float /*distance*/) { return false; }
};

}  // namespace Visual
