#include "world/StaticObject.h"

void StaticObject::setPlacement(const Ogre::Matrix4& transform, const Ogre::Matrix4& inverse,
                                const Ogre::Quaternion& orientation, const Ogre::Vector3& position) {
    mPosition = position;
    mOrientation = orientation;
    mTransform = transform;
    mInverseTransform = inverse;
    mWorldBox = mLocalBox;
    mWorldBox.transform(transform);
}
