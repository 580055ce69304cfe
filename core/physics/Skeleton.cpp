/*
 * Ties named bones to the particles of a Verlet system and turns its sticks into transforms that
 * carry voxel objects. update moves the points, computeBodyFrame derives shared axes from fixed
 * particle indexes, and getStickTransform combines those axes with a stick's direction into a
 * position and rotation. Groups must be filled by assignVoxelObjects or setVoxelGroup before
 * bindVoxelObjects and updateVoxelObjects can reach the objects. Particle and stick indexes carry
 * meaning here, so the order in which bones and sticks are added matters.
 */
#include "core/physics/Skeleton.h"

#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/physics/ParticleSystem.h"
#include "core/physics/VoxelObject.h"

#include <OgreAxisAlignedBox.h>
#include <OgreMath.h>

#include <algorithm>
#include <cmath>

namespace {

const int32_t SKELETON_ITERATIONS = 2;
const float SKELETON_REST_THRESHOLD = 0.0004f;
// Grows every stick's box for the ray test.
const float STICK_HIT_MARGIN = 0.15f;
// Objects farther than this from every stick still go to the first group.
const float VOXEL_SEARCH_DISTANCE = 1000.0f;
// The body frame reads particles up to this index.
const size_t BODY_FRAME_PARTICLES = 13;

// Axes (v, d x v, d).
Ogre::Quaternion sideOrientation(const Ogre::Vector3& side, const Ogre::Vector3& d) {
    // The cross product completes a right-handed set: side +x and d +z give +y. side goes in
    // unchanged, so the result is a pure rotation where side is a unit vector perpendicular to d.
    return Ogre::Quaternion(side, d.crossProduct(side), d);
}

// The shortest rotation turning +z onto the unit direction d.
Ogre::Quaternion rotationFromZ(const Ogre::Vector3& d) {
    const float c = Ogre::Vector3::UNIT_Z.dotProduct(d);
    if (c >= 1.0f)
        return Ogre::Quaternion::IDENTITY;
    // Opposite directions have no unique turning axis and their cross product vanishes, so a half
    // turn about y is chosen.
    if (c < 1e-6f - 1.0f)
        return Ogre::Quaternion(Ogre::Radian(Ogre::Math::PI), Ogre::Vector3::UNIT_Y);
    // s is twice the cosine of half the angle, which yields the quaternion without trigonometric
    // calls. For d = +x, c is 0 and s about 1.414, giving w and y of about 0.707: a quarter turn
    // about +y.
    const float s = std::sqrt((1.0f + c) * 2.0f);
    const Ogre::Vector3 axis = Ogre::Vector3::UNIT_Z.crossProduct(d) / s;
    Ogre::Quaternion q(s * 0.5f, axis.x, axis.y, axis.z);
    q.normalise();
    return q;
}

}  // namespace

Ogre::Quaternion orientationFromAxes(const Ogre::Vector3& forward, const Ogre::Vector3& fallback,
                                     const Ogre::Vector3& reference) {
    const float c = reference.dotProduct(forward);
    // As forward nears the reference, the reference loses its sideways part, so the fallback takes
    // over. At c = 0 x is the reference, at c = 0.6 it is 0.4 reference minus 0.6 fallback before
    // normalising, and at c = 1 it is the negated fallback.
    const Ogre::Vector3 x = normalisedIfLong((1.0f - std::fabs(c)) * reference - c * fallback);
    const Ogre::Vector3 y = forward.crossProduct(x);
    Ogre::Quaternion q(x, y, forward);
    // x need not be exactly perpendicular to forward, so the quaternion's length has to be
    // restored.
    q.normalise();
    return q;
}

Skeleton::Skeleton(float damping)
    : mParticleSystem(std::make_unique<Verlet::ParticleSystem>(SKELETON_ITERATIONS, damping)) {
    mParticleSystem->setRestDetection(true);
    mParticleSystem->setRestThreshold(SKELETON_REST_THRESHOLD);
}

Skeleton::~Skeleton() {
    // clear() works through the particle system, so that is released last.
    clear();
    clearVoxelGroups();
    mParticleSystem.reset();
}

void Skeleton::addBone(const Ogre::Vector3& position, float inverseMass, int32_t id,
                       const std::string& name, int32_t bodyAreaHint) {
    // Particle and bone are appended together, so both have the same list index. copyTo pairs them
    // by that index.
    Verlet::Particle* particle = mParticleSystem->addParticle(position, inverseMass);
    mBones.push_back(std::make_unique<Bone>(Bone{name, id, particle, bodyAreaHint}));
}

void Skeleton::addStick(int32_t idA, int32_t idB) {
    Bone* a = findBoneById(idA);
    Bone* b = findBoneById(idB);
    // An unknown id adds nothing and reports nothing. Sticks added afterwards then get lower
    // indexes, which changes the case they take in getStickTransform.
    if (a && b)
        mParticleSystem->addStickAtCurrentLength(a->particle, b->particle);
}

void Skeleton::copyTo(Skeleton& target) const {
    if (&target == this)
        return;
    // Bones bind to particles by list position, so the target starts empty.
    target.clear();
    target.mParticleSystem->copyFrom(*mParticleSystem);
    const auto& particles = target.mParticleSystem->particles();
    target.mBones.reserve(mBones.size());
    for (size_t i = 0; i < mBones.size() && i < particles.size(); ++i) {
        const Bone& bone = *mBones[i];
        target.mBones.push_back(
            std::make_unique<Bone>(Bone{bone.name, bone.id, particles[i].get(), bone.bodyAreaHint}));
    }
    // The voxel groups are not copied. The flag decides whether the target deletes the objects in
    // its own groups.
    target.mOwnsVoxelObjects = mOwnsVoxelObjects;
}

void Skeleton::clear() {
    // Until clearSticks below, sticks still point at deleted particles, so nothing may read them
    // in between.
    for (const std::unique_ptr<Bone>& bone : mBones)
        mParticleSystem->removeParticle(bone->particle);
    mBones.clear();
    mParticleSystem->clearSticks();
}

// With duplicate names the first bone added wins. The index is optional and becomes -1 when
// nothing matches.
Skeleton::Bone* Skeleton::findBone(const std::string& name, int32_t* index) const {
    if (index)
        *index = -1;
    for (size_t i = 0; i < mBones.size(); ++i) {
        if (mBones[i]->name == name) {
            if (index)
                *index = static_cast<int32_t>(i);
            return mBones[i].get();
        }
    }
    return nullptr;
}

Skeleton::Bone* Skeleton::findBoneById(int32_t id) const {
    for (const std::unique_ptr<Bone>& bone : mBones) {
        if (bone->id == id)
            return bone.get();
    }
    return nullptr;
}

Skeleton::Bone* Skeleton::findBoneByParticle(const Verlet::Particle* particle) const {
    for (const std::unique_ptr<Bone>& bone : mBones) {
        if (bone->particle == particle)
            return bone.get();
    }
    return nullptr;
}

int32_t Skeleton::particleIndex(const Verlet::Particle* particle) const {
    return mParticleSystem->indexOfParticle(particle);
}

void Skeleton::setAcceleration(const Ogre::Vector3& acceleration) {
    mParticleSystem->setAcceleration(acceleration);
}

void Skeleton::setParticleDamping(float damping) { mParticleSystem->setParticleDamping(damping); }

void Skeleton::setFloorHeight(float height) { mParticleSystem->setFloorHeight(height); }

void Skeleton::update(float dt) {
    mParticleSystem->update(dt);
    // These start values let the first bone replace both for heights between -1000 and 1000;
    // without bones they remain as the result. The scan also runs while the particle system
    // sleeps.
    mHighestBoneHeight = -1000.0f;
    mLowestBoneHeight = 1000.0f;
    for (const std::unique_ptr<Bone>& bone : mBones) {
        const float y = bone->particle->position().y;
        if (!(mHighestBoneHeight > y))
            mHighestBoneHeight = y;
        if (!(mLowestBoneHeight < y))
            mLowestBoneHeight = y;
    }
}

void Skeleton::raycast(const Ogre::Ray& ray, int32_t& stickIndex, float& distance) const {
    const auto& sticks = mParticleSystem->sticks();
    const Ogre::Vector3 margin(STICK_HIT_MARGIN, STICK_HIT_MARGIN, STICK_HIT_MARGIN);
    // List order decides: the first box hit ends the search even if a later stick is nearer along
    // the ray. On a miss neither output is written, so the caller must set them beforehand.
    for (size_t i = 0; i < sticks.size(); ++i) {
        const Ogre::Vector3 a = sticks[i]->a->position();
        const Ogre::Vector3 b = sticks[i]->b->position();
        // The box is aligned to the world axes, so a slanted stick gets a roomier one than an
        // upright stick of the same length.
        Ogre::Vector3 low = a;
        low.makeFloor(b);
        Ogre::Vector3 high = a;
        high.makeCeil(b);
        const Ogre::AxisAlignedBox box(low - margin, high + margin);
        const std::pair<bool, Ogre::Real> hit = Ogre::Math::intersects(ray, box);
        if (hit.first) {
            stickIndex = static_cast<int32_t>(i);
            distance = hit.second;
            return;
        }
    }
}

Ogre::Vector3 Skeleton::thighSideAxis(const Ogre::Vector3& knee, const Ogre::Vector3& hip,
                                      bool flipped, const BodyFrame& frame) {
    const Ogre::Vector3 d = normalisedIfLong(knee - hip);
    const float s = flipped ? -1.0f : 1.0f;
    // t measures how far the thigh points outwards, with the sign flipped for the other leg, and
    // inward directions count as 0. A hanging thigh takes the negated hip axis; one raised fully
    // sideways would be parallel to it, so the pelvis forward axis replaces it. At t = 0.25,
    // unflipped, the blend is -0.75 hip axis plus 0.25 forward.
    float t = s * frame.hipAxis.dotProduct(d);
    if (t <= 0.0f)
        t = 0.0f;
    return normalisedIfLong(-(1.0f - t) * frame.hipAxis + s * t * frame.pelvisForward);
}

void Skeleton::computeBodyFrame(BodyFrame& frame) const {
    const auto& particles = mParticleSystem->particles();
    // With fewer than 13 particles the frame stays as the caller passed it.
    if (particles.size() < BODY_FRAME_PARTICLES)
        return;
    auto p = [&particles](size_t index) { return particles[index]->position(); };
    frame.hipAxis = normalisedIfLong(p(9) - p(10));
    frame.pelvisUp = normalisedIfLong(p(8) - (p(9) + p(10)) * 0.5f);
    frame.pelvisForward = frame.pelvisUp.crossProduct(frame.hipAxis);
    // thighSideAxis reads the hip axis and the pelvis forward axis from the frame, so both must be
    // set by now.
    frame.thighSide11 = thighSideAxis(p(11), p(9), false, frame);
    frame.thighSide12 = thighSideAxis(p(12), p(10), true, frame);
    frame.shoulderAxis = normalisedIfLong(p(2) - p(3));
    frame.spineUp = normalisedIfLong(p(1) - p(8));
    frame.chestForward = frame.spineUp.crossProduct(frame.shoulderAxis);
    // The upper arms need the chest axes computed just above: the shoulder axis is the reference,
    // and chest forward takes over when an arm points along the shoulders.
    frame.upperArm4 = orientationFromAxes(normalisedIfLong(p(4) - p(2)), frame.chestForward, frame.shoulderAxis);
    frame.upperArm5 = orientationFromAxes(normalisedIfLong(p(5) - p(3)), frame.chestForward, frame.shoulderAxis);
}

void Skeleton::getStickTransform(int32_t stickIndex, Ogre::Vector3& position,
                                 Ogre::Quaternion& orientation, const BodyFrame& frame) const {
    const auto& sticks = mParticleSystem->sticks();
    if (stickIndex < 0 || static_cast<size_t>(stickIndex) >= sticks.size()) {
        log("CHECK: skeleton, no stick for index " + std::to_string(stickIndex));
        position = Ogre::Vector3::ZERO;
        orientation = Ogre::Quaternion::IDENTITY;
        return;
    }
    const Verlet::Stick& stick = *sticks[stickIndex];
    const Ogre::Vector3 a = stick.a->position();
    const Ogre::Vector3 b = stick.b->position();
    // The transform sits at end a with z running towards b, so swapping a stick's ends moves and
    // reverses whatever it carries.
    position = a;
    const Ogre::Vector3 d = normalisedIfLong(b - a);
    // The cases depend on the order in which sticks were added. Direction alone leaves the twist
    // about the stick open, so each case picks the body axis that settles it.
    switch (stickIndex) {
    case 0:
    case 1:
        orientation = sideOrientation(frame.thighSide11, d);
        break;
    case 2:
        orientation = sideOrientation(-frame.pelvisForward, d);
        break;
    case 3:
    case 4:
        orientation = sideOrientation(frame.thighSide12, d);
        break;
    case 5:
    case 8:
        orientation = sideOrientation(frame.pelvisForward, d);
        break;
    case 6:
    case 9:
        // Here the body axis serves as y instead of x, and its cross product with d supplies x.
        orientation = Ogre::Quaternion(frame.chestForward.crossProduct(d), frame.chestForward, d);
        break;
    case 7:
        orientation = Ogre::Quaternion(frame.spineUp.crossProduct(d), frame.spineUp, d);
        break;
    case 10:
        // The frame already holds this rotation and d is not used, so it fits stick 10 when that
        // runs from particle 3 to particle 5.
        orientation = frame.upperArm5;
        break;
    case 11:
        // The twist follows the upper arm: a straight arm keeps its x axis, and if this stick
        // swings onto that axis, x turns towards the upper arm's negated direction.
        orientation = orientationFromAxes(d, frame.upperArm5 * Ogre::Vector3::UNIT_Z,
                                          frame.upperArm5 * Ogre::Vector3::UNIT_X);
        break;
    case 12:
        orientation = frame.upperArm4;
        break;
    case 13:
        orientation = orientationFromAxes(d, frame.upperArm4 * Ogre::Vector3::UNIT_Z,
                                          frame.upperArm4 * Ogre::Vector3::UNIT_X);
        break;
    case 14:
    case 15:
        orientation = sideOrientation(frame.chestForward, d);
        break;
    case 16:
        orientation = sideOrientation(-frame.shoulderAxis, d);
        break;
    default:
        // No body axis applies to sticks from 17 up, so they get the smallest turn from +z.
        orientation = rotationFromZ(d);
        break;
    }
}

void Skeleton::updateVoxelObjects(const Ogre::Vector3& offset) {
    BodyFrame frame;
    computeBodyFrame(frame);
    // Afterwards stickOrientation knows just the sticks named by a voxel group in this pass and
    // answers identity for others.
    mStickOrientations.clear();
    for (const auto& entry : mVoxelBindings) {
        const VoxelGroup& group = entry.second;
        Ogre::Vector3 position = Ogre::Vector3::ZERO;
        Ogre::Quaternion orientation = Ogre::Quaternion::IDENTITY;
        getStickTransform(group.constraintIndex, position, orientation, frame);
        mStickOrientations[group.constraintIndex] = orientation;
        // The offset shifts the placed objects only; the particles and the stored orientations do
        // not change.
        position += offset;
        for (VoxelObject* object : group.objects)
            object->place(position, orientation);
    }
}

void Skeleton::bindVoxelObjects() {
    BodyFrame frame;
    computeBodyFrame(frame);
    const auto& sticks = mParticleSystem->sticks();
    for (const auto& entry : mVoxelBindings) {
        const VoxelGroup& group = entry.second;
        const int32_t index = group.constraintIndex;
        // The check is needed here because the sticks are indexed directly below, before
        // getStickTransform makes its own check.
        if (index < 0 || static_cast<size_t>(index) >= sticks.size()) {
            log("CHECK: skeleton, no stick for voxel group " + std::to_string(entry.first) +
                " index " + std::to_string(index));
            continue;
        }
        const Ogre::Vector3 a = sticks[index]->a->position();
        const Ogre::Vector3 b = sticks[index]->b->position();
        Ogre::Vector3 position = Ogre::Vector3::ZERO;
        Ogre::Quaternion orientation = Ogre::Quaternion::IDENTITY;
        getStickTransform(index, position, orientation, frame);
        // The first end, the inverse rotation and the half length all describe the pose at the
        // time of this call.
        const Ogre::Quaternion inverse = orientation.Inverse();
        const float half = (b - a).length() * 0.5f;
        for (VoxelObject* object : group.objects)
            object->bind(a, inverse, half);
    }
}

int32_t Skeleton::assignVoxelObjects(const std::vector<VoxelObject*>& objects) {
    // If the skeleton owns its objects, this deletes those in the old groups, so the list passed
    // in must not contain any of them.
    clearVoxelGroups();
    const auto& sticks = mParticleSystem->sticks();
    for (VoxelObject* object : objects) {
        const Ogre::Vector3 p = object->position();
        float best = VOXEL_SEARCH_DISTANCE;
        int32_t bestStick = 0;
        for (size_t j = 0; j < sticks.size(); ++j) {
            const Ogre::Vector3 q =
                closestPointOnSegment(sticks[j]->a->position(), sticks[j]->b->position(), p);
            const float distance = (q - p).length();
            // The strict comparison gives a tie to the lower stick index. Without sticks
            // everything lands in group 0, which bindVoxelObjects logs and skips.
            if (distance < best) {
                best = distance;
                bestStick = static_cast<int32_t>(j);
            }
        }
        // The first object for a stick creates its group, keyed by the stick index.
        VoxelGroup& group = mVoxelBindings[bestStick];
        group.objects.push_back(object);
        group.constraintIndex = bestStick;
    }
    return static_cast<int32_t>(objects.size());
}

void Skeleton::setVoxelGroup(int32_t key, const VoxelGroup& group) {
    // Replacing a group drops its old object pointers without deleting them. The key may differ
    // from the stick index, which is why the group carries its own constraintIndex.
    VoxelGroup& stored = mVoxelBindings[key];
    stored.objects = group.objects;
    stored.points = group.points;
    stored.constraintIndex = group.constraintIndex;
}

Ogre::Quaternion Skeleton::stickOrientation(int32_t stickIndex) const {
    auto found = mStickOrientations.find(stickIndex);
    if (found == mStickOrientations.end())
        return Ogre::Quaternion::IDENTITY;
    return found->second;
}

void Skeleton::clearVoxelGroups() {
    // An owned object must sit in one group only, once, or it would be deleted twice. Objects that
    // are not owned are merely forgotten.
    if (mOwnsVoxelObjects) {
        for (auto& entry : mVoxelBindings) {
            for (VoxelObject* object : entry.second.objects)
                delete object;
        }
    }
    mVoxelBindings.clear();
}
