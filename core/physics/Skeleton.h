#pragma once

#include <OgreQuaternion.h>
#include <OgreRay.h>
#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class VoxelObject;

namespace Verlet {
class Particle;
class ParticleSystem;
}  // namespace Verlet

// The rotation whose matrix has the columns x, forward x x and forward, x
// being the reference turned towards the fallback as the reference becomes
// parallel to the (unit) forward direction; normalised.
Ogre::Quaternion orientationFromAxes(const Ogre::Vector3& forward, const Ogre::Vector3& fallback,
                                     const Ogre::Vector3& reference);

// The articulated body of a soldier: named bones, each bound to one particle
// of the skeleton's own particle system, joined by its sticks into a ragdoll.
// Attached objects can follow the sticks through the voxel bindings.
class Skeleton {
public:
    struct Bone {
        std::string name;
        // The model file's particle id; several bones may share one.
        int32_t id;
        // Owned by the skeleton's particle system.
        Verlet::Particle* particle;
        // The model file's body area; 2 follows the second animation layer.
        int32_t bodyAreaHint;
    };

    struct VoxelGroup {
        // Deleted by the skeleton only when it owns its voxel objects.
        std::vector<VoxelObject*> objects;
        // Kept for the objects' owner.
        std::vector<Ogre::Vector3> points;
        // The stick the group follows.
        int32_t constraintIndex = 0;
    };

    // Pose axes derived from the fixed particles of the soldier layout: 1 top
    // of the spine, 2 and 3 shoulders, 4 and 5 their elbows, 8 the pelvis, 9
    // and 10 the hips, 11 and 12 their knees.
    struct BodyFrame {
        Ogre::Vector3 hipAxis = Ogre::Vector3::ZERO;
        Ogre::Vector3 pelvisUp = Ogre::Vector3::ZERO;
        Ogre::Vector3 pelvisForward = Ogre::Vector3::ZERO;
        Ogre::Vector3 thighSide12 = Ogre::Vector3::ZERO;
        Ogre::Vector3 thighSide11 = Ogre::Vector3::ZERO;
        Ogre::Vector3 shoulderAxis = Ogre::Vector3::ZERO;
        Ogre::Vector3 spineUp = Ogre::Vector3::ZERO;
        Ogre::Vector3 chestForward = Ogre::Vector3::ZERO;
        Ogre::Quaternion upperArm4 = Ogre::Quaternion::IDENTITY;
        Ogre::Quaternion upperArm5 = Ogre::Quaternion::IDENTITY;
    };

    explicit Skeleton(float damping);
    virtual ~Skeleton();
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    void addBone(const Ogre::Vector3& position, float inverseMass, int32_t id, const std::string& name,
                 int32_t bodyAreaHint);
    // A stick at the present distance between the first bones with the two
    // ids; nothing when either id has no bone.
    void addStick(int32_t idA, int32_t idB);
    // Gives the target copies of the particles, sticks, system settings and
    // bones; whatever the target held goes first. Voxel bindings stay behind.
    void copyTo(Skeleton& target) const;
    void setOwnsVoxelObjects(bool owns) { mOwnsVoxelObjects = owns; }
    bool ownsVoxelObjects() const { return mOwnsVoxelObjects; }
    // Removes the bones with their particles, and every stick.
    void clear();

    // The first bone with exactly this name; index -1 when none.
    Bone* findBone(const std::string& name, int32_t* index = nullptr) const;
    Bone* findBoneById(int32_t id) const;
    Bone* findBoneByParticle(const Verlet::Particle* particle) const;
    int32_t particleIndex(const Verlet::Particle* particle) const;
    const std::vector<std::unique_ptr<Bone>>& bones() const { return mBones; }
    Verlet::ParticleSystem& particleSystem() const { return *mParticleSystem; }
    const std::map<int32_t, VoxelGroup>& voxelBindings() const { return mVoxelBindings; }
    float highestBoneHeight() const { return mHighestBoneHeight; }
    float lowestBoneHeight() const { return mLowestBoneHeight; }

    void setAcceleration(const Ogre::Vector3& acceleration);
    void setParticleDamping(float damping);
    void setFloorHeight(float height);

    // Steps the particle system and measures the highest and lowest bone.
    void update(float dt);
    // The first stick in list order whose box (grown by 0.15 on every side) the
    // ray hits, not the nearest; the outputs keep the caller's values on a miss.
    void raycast(const Ogre::Ray& ray, int32_t& stickIndex, float& distance) const;

    // Needs the 13 particles of the soldier layout; leaves the frame at zero
    // axes and identity rotations otherwise.
    void computeBodyFrame(BodyFrame& frame) const;
    static Ogre::Vector3 thighSideAxis(const Ogre::Vector3& knee, const Ogre::Vector3& hip,
                                       bool flipped, const BodyFrame& frame);
    // The first particle's position and the stick's orientation. An index
    // outside the stick list is logged and gives the identity transform.
    void getStickTransform(int32_t stickIndex, Ogre::Vector3& position, Ogre::Quaternion& orientation,
                           const BodyFrame& frame) const;
    void updateVoxelObjects(const Ogre::Vector3& offset);
    void bindVoxelObjects();
    // Puts every object in the group of its nearest stick; returns the count.
    int32_t assignVoxelObjects(const std::vector<VoxelObject*>& objects);
    void setVoxelGroup(int32_t key, const VoxelGroup& group);
    Ogre::Quaternion stickOrientation(int32_t stickIndex) const;
    void clearVoxelGroups();

private:
    std::vector<std::unique_ptr<Bone>> mBones;
    std::unique_ptr<Verlet::ParticleSystem> mParticleSystem;
    std::map<int32_t, VoxelGroup> mVoxelBindings;
    bool mOwnsVoxelObjects = false;
    float mHighestBoneHeight = 0.0f;
    float mLowestBoneHeight = 0.0f;
    std::map<int32_t, Ogre::Quaternion> mStickOrientations;
};
