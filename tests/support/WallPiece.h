#pragma once

#include "world/StaticObject.h"

#include <OgreMatrix4.h>
#include <OgreVector.h>

#include <memory>

class Game;

namespace TestSupport {

// A wall piece made by hand from a to b on flat ground at 0: 0.5 deep, its
// top at the given height. Its positive side lies to the left of a to b
// (toward +z for a piece along +x).
inline std::unique_ptr<StaticObject> makeWallPiece(Game* game, const Ogre::Vector3& a, const Ogre::Vector3& b,
                                                   float top) {
    const Ogre::Vector3 d = b - a;
    const float half = 0.5f * d.length();
    std::unique_ptr<StaticObject> object(new StaticObject(game));
    object->setShapeType(StaticObject::SHAPE_BOX);
    object->setLocalBox(Ogre::AxisAlignedBox(-half, 0.0f, -0.25f, half, top, 0.25f));
    Ogre::Matrix4 transform;
    transform.makeTransform(a + 0.5f * d, Ogre::Vector3::UNIT_SCALE,
                            Ogre::Vector3::UNIT_X.getRotationTo(d, Ogre::Vector3::UNIT_Y));
    object->setTransform(transform, true);
    object->setHeight(top);
    return object;
}

}  // namespace TestSupport
