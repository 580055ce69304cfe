// The vehicle's state as it travels to clients and comes from saves. Both
// sides derive every count from the definition, so nothing here allocates
// from what it reads.

#include "items/Vehicle.h"

#include "app/headless/VisualObject.h"
#include "core/BinaryStream.h"
#include "core/XmlUtil.h"
#include "core/physics/ParticleSystem.h"
#include "definitions/Owner.h"
#include "game/facets/GameServices.h"
#include "items/Weapon.h"
#include "soldiers/Character.h"
#include "world/ObjectRegistry.h"
#include "world/SurfaceRegistry.h"

#include <OgreVector.h>

#include <cmath>
#include <istream>
#include <ostream>

namespace {

// Compared with the Norm() of a saved orientation before it is normalised, to catch one that is
// zero or nearly so.
const float ORIENTATION_EPSILON = 1e-6f;

// One NaN or infinite coordinate rejects the whole vector, so a stored vector is never mixed from
// old and new coordinates.
bool finiteVector(const Ogre::Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finiteQuaternion(const Ogre::Quaternion& q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// A value read from a stream is taken only when the bytes were there.
bool streamValueRead(const std::istream& stream, bool skip) {
    return !skip && !stream.fail();
}

// Reads into a local first, so value keeps what it held when skip is set, when the stream has
// failed or when the number is NaN or infinite. The vector and bool readers below work the same
// way, except that a bool needs no finiteness check.
void readStateFloat(std::istream& stream, float& value, bool skip) {
    float read = 0.0f;
    readFloat(stream, read, skip);
    if (streamValueRead(stream, skip) && std::isfinite(read))
        value = read;
}

void readStateVector(std::istream& stream, Ogre::Vector3& value, bool skip) {
    Ogre::Vector3 read = Ogre::Vector3::ZERO;
    readVector3(stream, read, skip);
    if (streamValueRead(stream, skip) && finiteVector(read))
        value = read;
}

void readStateBool(std::istream& stream, bool& value, bool skip) {
    bool read = false;
    readBool(stream, read, skip);
    if (streamValueRead(stream, skip))
        value = read;
}

}  // namespace

// Writes bare values without tags or counts, so the order here is the format: readState has to
// take the same fields in the same order. Both sides need the same particles, tires, seats,
// buttons, turret controls and mounted weapons, or the fields after the first difference are
// misread.
void Vehicle::writeState(std::ostream& stream) {
    if (mParticleSystem) {
        for (const auto& particle : mParticleSystem->particles()) {
            writeVector3(stream, particle->position());
            writeVector3(stream, particle->oldPosition());
        }
    }
    writeVector3(stream, mControlInput);
    for (const VehicleTire& tire : mTires) {
        writeFloat(stream, tire.spin);
        writeFloat(stream, tire.spinAngle);
        writeFloat(stream, tire.contactTimer);
        writeUInt32(stream, tire.surface);
        writeFloat(stream, tire.slip);
    }
    writeUInt32(stream, uint32_t(mWaterState));
    // Characters travel as person ids, since a pointer means nothing on the other side; -1 stands
    // for an empty seat.
    for (const VehicleSlot& slot : mSlots)
        writeInt32(stream, slot.occupant ? slot.occupant->getPersonId() : -1);
    writeBool(stream, mBroken);
    writeUInt8(stream, mHolderId);
    // No flag tells whether owner data follows, so both sides must agree on having an owner.
    if (mOwner)
        mOwner->write(stream);
    for (const ButtonState* button : mButtons)
        writeBool(stream, button->isDown());
    for (const TurretControl& control : mTurretControls) {
        writeVector3(stream, control.target);
        writeUInt32(stream, control.aimMode);
    }
    writeFloat(stream, mHealth);
    // A turret without a weapon adds no bytes at all, and readState passes over it by the same
    // test.
    for (const VehicleTurret& turret : mTurrets) {
        if (!turret.weapon)
            continue;
        writeQuaternion(stream, turret.rotation);
        turret.weapon->write(stream);
    }
    writeBool(stream, mLocked);
    writeFloat(stream, mRemoveTimer);
    writeFloat(stream, mUnsteerableTimeToLive);
}

void Vehicle::readState(std::istream& stream, bool skip) {
    // A client keeps showing the vehicle where it was and eases it over.
    const Ogre::Vector3 shownPosition = mPosition + mDisplayOffset;
    const Ogre::Quaternion shownOrientation = mOrientation * mDisplayRotation;

    // Both positions are read before either is stored. A Verlet particle's velocity is the
    // difference of the two, so taking only one of a damaged pair would give the tire a false
    // speed.
    if (mParticleSystem) {
        for (const auto& particle : mParticleSystem->particles()) {
            Ogre::Vector3 position = Ogre::Vector3::ZERO;
            Ogre::Vector3 previous = Ogre::Vector3::ZERO;
            readVector3(stream, position, skip);
            readVector3(stream, previous, skip);
            if (streamValueRead(stream, skip) && finiteVector(position) && finiteVector(previous)) {
                particle->setPosition(position);
                particle->setOldPosition(previous);
            }
        }
        if (!skip)
            mParticleSystem->updateRestState();
    }

    readStateVector(stream, mControlInput, skip);
    for (VehicleTire& tire : mTires) {
        readStateFloat(stream, tire.spin, skip);
        readStateFloat(stream, tire.spinAngle, skip);
        readStateFloat(stream, tire.contactTimer, skip);
        // Both sides are compared as 64-bit signed values: 4294967295 stays that large instead of
        // turning into -1, and a negative highest index would reject every surface.
        uint32_t surface = 0;
        readUInt32(stream, surface, skip);
        // Surfaces the registry does not know would each enter a record.
        if (streamValueRead(stream, skip) && int64_t(surface) <= int64_t(getHighestSurfaceIndex()))
            tire.surface = surface;
        readStateFloat(stream, tire.slip, skip);
    }

    // setWaterState runs only for a known state that differs from the present one, so repeated
    // updates with the same state don't trigger it again.
    uint32_t water = 0;
    readUInt32(stream, water, skip);
    if (streamValueRead(stream, skip) && water <= uint32_t(WATER_SHALLOW) && int32_t(water) != mWaterState)
        setWaterState(int32_t(water));

    // A negative id empties the seat, and so does any id when there is no game to look it up in. A
    // failed read leaves the occupant as it was.
    for (VehicleSlot& slot : mSlots) {
        int32_t personId = -1;
        readInt32(stream, personId, skip);
        if (streamValueRead(stream, skip))
            slot.occupant = personId >= 0 && mGame ? mGame->getRegistry().findCharacterByPersonId(personId) : nullptr;
    }

    // The old value is kept to notice a change: the attached effect is shown or hidden only when
    // the broken flag flips, in either direction.
    const bool wasBroken = mBroken;
    readStateBool(stream, mBroken, skip);
    if (mBroken != wasBroken && mAttachedEffect)
        mAttachedEffect->setVisible(!mBroken);
    int32_t holder = 0;
    readInt8(stream, holder, skip);
    if (streamValueRead(stream, skip))
        mHolderId = holder;
    if (mOwner)
        mOwner->read(stream, mGame ? &mGame->getRegistry() : nullptr, skip);

    for (ButtonState* button : mButtons) {
        bool down = false;
        readBool(stream, down, skip);
        if (streamValueRead(stream, skip))
            button->reset(down);
    }
    // The target and the mode are checked separately, so an aim mode above RELEASED is dropped
    // while a finite target sent with it still counts.
    for (TurretControl& control : mTurretControls) {
        readStateVector(stream, control.target, skip);
        uint32_t mode = 0;
        readUInt32(stream, mode, skip);
        if (streamValueRead(stream, skip) && mode <= TurretControl::RELEASED)
            control.aimMode = mode;
    }
    readStateFloat(stream, mHealth, skip);

    // updateTransform has to come first, so that the offset is taken from the position after the
    // read. With the vehicle shown at x = 10 and the new state at x = 12, the offset becomes -2
    // and the shown place is still 10.
    if (!skip) {
        updateTransform();
        mDisplayOffset = shownPosition - mPosition;
        mDisplayRotation = shownOrientation * mOrientation.Inverse();
    }

    // The rotation is only checked for finite parts, not normalised. The weapon gets the same skip
    // flag and reads its own fields right behind the rotation, as writeState laid them out.
    for (VehicleTurret& turret : mTurrets) {
        if (!turret.weapon)
            continue;
        Ogre::Quaternion rotation = Ogre::Quaternion::IDENTITY;
        readQuaternion(stream, rotation, skip);
        if (streamValueRead(stream, skip) && finiteQuaternion(rotation))
            turret.rotation = rotation;
        turret.weapon->read(stream, skip);
    }

    readStateBool(stream, mLocked, skip);
    readStateFloat(stream, mRemoveTimer, skip);
    readStateFloat(stream, mUnsteerableTimeToLive, skip);
    if (!skip && mVisualObject)
        mVisualObject->update();
}

void Vehicle::readSaveElement(const TiXmlElement* element) {
    // Keeps the running counter past this vehicle's id.
    setId(mId);
    // The attribute holds w first, so the Vector4's x carries w, and "1 0 0 0" is no rotation.
    Ogre::Vector4 wxyz(1.0f, 0.0f, 0.0f, 0.0f);
    readVector4Attribute(element, "orientation", wxyz);
    Ogre::Quaternion orientation(wxyz.x, wxyz.y, wxyz.z, wxyz.w);
    // A zero quaternion would fold the whole body into one point.
    if (orientation.Norm() < ORIENTATION_EPSILON)
        orientation = Ogre::Quaternion::IDENTITY;
    orientation.normalise();
    // The body is set up in its saved orientation and the transform refreshed before moveTo takes
    // the vehicle to the saved position.
    resetBody(orientation);
    updateTransform();
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    readVector3Attribute(element, "position", position);
    moveTo(position);
    queryBoolAttribute(element, "broken", mBroken);
    readIntAttribute(element, "holder_id", mHolderId);
    readFloatAttribute(element, "remove_timer", mRemoveTimer);
    readFloatAttribute(element, "time_to_live_when_unsteerable", mUnsteerableTimeToLive);
    readFloatAttribute(element, "health", mHealth);
}
