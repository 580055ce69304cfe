#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Verlet {

// A point that owners can read and push.
class ParticleInterface {
public:
    virtual ~ParticleInterface() = default;
    virtual Ogre::Vector3 position() const = 0;
    // Displacement during the last step: per step, not per second.
    virtual Ogre::Vector3 velocity() const = 0;
    virtual void displace(const Ogre::Vector3& offset) = 0;
    // Whether a virtual particle may pass displacements to this point.
    virtual bool isMovable() const = 0;
};

// Final: the owners' position reads go straight to the point.
class Particle final : public ParticleInterface {
public:
    Particle(const Ogre::Vector3& position, float inverseMass);

    Ogre::Vector3 position() const override { return mPosition; }
    Ogre::Vector3 velocity() const override { return mPosition - mOldPosition; }
    // Moves the current position only, so the push becomes velocity too.
    void displace(const Ogre::Vector3& offset) override { mPosition += offset; }
    bool isMovable() const override { return mMovable; }

    void setPosition(const Ogre::Vector3& position) { mPosition = position; }
    const Ogre::Vector3& oldPosition() const { return mOldPosition; }
    void setOldPosition(const Ogre::Vector3& position) { mOldPosition = position; }
    const Ogre::Vector3& acceleration() const { return mAcceleration; }
    void setAcceleration(const Ogre::Vector3& acceleration) { mAcceleration = acceleration; }
    float inverseMass() const { return mInverseMass; }
    void setInverseMass(float inverseMass) { mInverseMass = inverseMass; }
    // Only active particles are integrated; owners clear the flag to freeze one.
    bool isActive() const { return mActive; }
    void setActive(bool active) { mActive = active; }
    void setMovable(bool movable) { mMovable = movable; }
    float damping() const { return mDamping; }
    void setDamping(float damping) { mDamping = damping; }

private:
    friend class ParticleSystem;

    Ogre::Vector3 mPosition;
    Ogre::Vector3 mOldPosition;
    Ogre::Vector3 mAcceleration = Ogre::Vector3::ZERO;
    float mInverseMass;
    bool mActive = true;
    bool mMovable = true;
    float mDamping = 1.0f;
};

// Stands for the mean of several points; pushes are shared among them.
class VirtualParticle : public ParticleInterface {
public:
    explicit VirtualParticle(std::vector<ParticleInterface*> members);

    Ogre::Vector3 position() const override;
    Ogre::Vector3 velocity() const override;
    // Every movable member moves by offset / member count (all members counted).
    void displace(const Ogre::Vector3& offset) override;
    bool isMovable() const override { return true; }

    const std::vector<ParticleInterface*>& members() const { return mMembers; }

private:
    std::vector<ParticleInterface*> mMembers;
};

struct Stick {
    Particle* a;
    Particle* b;
    float restLength;
    float stiffness = 1.0f;
};

struct Pin {
    Particle* particle;
    Ogre::Vector3 target;
    // Distance when the pin was made; kept for the owner, not used by relaxation.
    float distance;
};

// Position Verlet integration with damping, stick and pin relaxation, a floor
// and a ceiling with ground friction, and an optional sleep when nothing moves.
// Contacts with the world are corrected by the particles' owners.
class ParticleSystem {
public:
    ParticleSystem(int32_t iterations, float damping);
    virtual ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    Particle* addParticle(const Ogre::Vector3& position, float inverseMass);
    // Sticks, pins and virtual particles on the particle must be removed first.
    void removeParticle(Particle* particle);
    Stick* addStick(Particle* a, Particle* b, float restLength);
    Stick* addStickAtCurrentLength(Particle* a, Particle* b);
    Stick* addStickWithStiffness(Particle* a, Particle* b, float stiffness);
    void removeStick(Stick* stick);
    void clearSticks();
    VirtualParticle* addVirtualParticle(const std::vector<ParticleInterface*>& members);
    Pin* addPin(Particle* particle, const Ogre::Vector3& target);
    // Deletes every particle, virtual particle, stick and pin.
    void clear();
    // Copies the particles, the sticks between the copies and the settings.
    // Copied sticks get stiffness 1 and copied particles damping 1; pins and
    // virtual particles are not copied. Whatever this system held goes first.
    void copyFrom(const ParticleSystem& source);

    void setRestDetection(bool on) { mRestDetection = on; }
    bool restDetection() const { return mRestDetection; }
    void setRestThreshold(float threshold) { mRestThreshold = threshold; }
    float restThreshold() const { return mRestThreshold; }
    void setAtRest(bool atRest) { mAtRest = atRest; }
    bool isAtRest() const { return mAtRest; }
    void setFloorHeight(float height) { mFloorHeight = height; }
    float floorHeight() const { return mFloorHeight; }
    void setCeilingHeight(float height) { mCeilingHeight = height; }
    float ceilingHeight() const { return mCeilingHeight; }
    float damping() const { return mDamping; }
    int32_t iterations() const { return mIterations; }
    void setAcceleration(const Ogre::Vector3& acceleration);
    void setParticleDamping(float damping);

    const std::vector<std::unique_ptr<Particle>>& particles() const { return mParticles; }
    const std::vector<std::unique_ptr<Stick>>& sticks() const { return mSticks; }
    const std::vector<std::unique_ptr<VirtualParticle>>& virtualParticles() const {
        return mVirtualParticles;
    }
    const std::vector<std::unique_ptr<Pin>>& pins() const { return mPins; }
    int32_t particleCount() const { return static_cast<int32_t>(mParticles.size()); }
    int32_t indexOfParticle(const Particle* particle) const;

    // One step: nothing at all while at rest.
    void update(float dt);
    void integrate(float dt);
    void relaxConstraints();
    void updateRestState();

private:
    void clampToFloorAndCeiling();

    std::vector<std::unique_ptr<Particle>> mParticles;
    std::vector<std::unique_ptr<VirtualParticle>> mVirtualParticles;
    std::vector<std::unique_ptr<Stick>> mSticks;
    std::vector<std::unique_ptr<Pin>> mPins;
    int32_t mIterations;
    float mDamping;
    bool mAtRest = false;
    bool mRestDetection = false;
    float mRestThreshold = 0.0001f;
    float mFloorHeight = -0.1f;
    float mCeilingHeight = 100000.0f;
};

}  // namespace Verlet
