/*
 * Moves points by Verlet integration: velocity is not stored but is the current position minus the
 * old one, so a correction that moves only the current position also changes the next step's
 * motion. A step integrates, relaxes sticks and pins for a set number of rounds, clamps heights
 * and may then put the system to sleep. The system owns its particles, sticks, pins and virtual
 * particles, but the links between them are plain pointers, so whatever refers to a particle must
 * not be used after that particle is removed.
 */
#include "core/physics/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace Verlet {

namespace {

// Particles this light or lighter are anchors: the floor and the ceiling
// leave them where they are.
const float ANCHOR_INVERSE_MASS = 0.0001f;
// Share of a floor contact's step motion taken back as ground friction.
const float GROUND_FRICTION = 0.09f;
// A stick this short has no usable direction, so relaxation skips it.
const float MIN_STICK_LENGTH = 0.0001f;
const float MIN_PIN_DISTANCE = 0.0001f;
// Share of the remaining distance a pin pulls per relaxation round.
const float PIN_PULL = 0.001f;

// Finds the owning entry by address and deletes the object with it; an item not in the list
// changes nothing. Later entries move down by one, so indexes taken earlier no longer fit.
template <class T>
void eraseOwned(std::vector<std::unique_ptr<T>>& list, const T* item) {
    auto found = std::find_if(list.begin(), list.end(),
                              [item](const std::unique_ptr<T>& entry) { return entry.get() == item; });
    if (found != list.end())
        list.erase(found);
}

}  // namespace

// Both positions start equal, so a new particle has no velocity.
Particle::Particle(const Ogre::Vector3& position, float inverseMass)
    : mPosition(position), mOldPosition(position), mInverseMass(inverseMass) {}

VirtualParticle::VirtualParticle(std::vector<ParticleInterface*> members)
    : mMembers(std::move(members)) {}

// A plain mean that ignores mass. An empty group gives zero instead of dividing by zero.
Ogre::Vector3 VirtualParticle::position() const {
    if (mMembers.empty())
        return Ogre::Vector3::ZERO;
    Ogre::Vector3 sum = Ogre::Vector3::ZERO;
    for (const ParticleInterface* member : mMembers)
        sum += member->position();
    return sum / static_cast<float>(mMembers.size());
}

Ogre::Vector3 VirtualParticle::velocity() const {
    if (mMembers.empty())
        return Ogre::Vector3::ZERO;
    Ogre::Vector3 sum = Ogre::Vector3::ZERO;
    for (const ParticleInterface* member : mMembers)
        sum += member->velocity();
    return sum / static_cast<float>(mMembers.size());
}

void VirtualParticle::displace(const Ogre::Vector3& offset) {
    if (mMembers.empty())
        return;
    // The divisor includes unmovable members, so fixed ones weaken the push: an offset of 4 over
    // four members, one of them fixed, moves three by 1 and the mean by 0.75.
    Ogre::Vector3 share = offset / static_cast<float>(mMembers.size());
    for (ParticleInterface* member : mMembers) {
        if (member->isMovable())
            member->displace(share);
    }
}

ParticleSystem::ParticleSystem(int32_t iterations, float damping)
    : mIterations(iterations), mDamping(damping) {}

ParticleSystem::~ParticleSystem() = default;

Particle* ParticleSystem::addParticle(const Ogre::Vector3& position, float inverseMass) {
    mParticles.push_back(std::make_unique<Particle>(position, inverseMass));
    return mParticles.back().get();
}

void ParticleSystem::removeParticle(Particle* particle) { eraseOwned(mParticles, particle); }

Stick* ParticleSystem::addStick(Particle* a, Particle* b, float restLength) {
    mSticks.push_back(std::make_unique<Stick>(Stick{a, b, restLength, 1.0f}));
    return mSticks.back().get();
}

// The present distance becomes the rest length, so the stick starts without tension.
Stick* ParticleSystem::addStickAtCurrentLength(Particle* a, Particle* b) {
    return addStick(a, b, a->position().distance(b->position()));
}

Stick* ParticleSystem::addStickWithStiffness(Particle* a, Particle* b, float stiffness) {
    Stick* stick = addStickAtCurrentLength(a, b);
    stick->stiffness = stiffness;
    return stick;
}

void ParticleSystem::removeStick(Stick* stick) { eraseOwned(mSticks, stick); }

void ParticleSystem::clearSticks() { mSticks.clear(); }

VirtualParticle* ParticleSystem::addVirtualParticle(const std::vector<ParticleInterface*>& members) {
    mVirtualParticles.push_back(std::make_unique<VirtualParticle>(members));
    return mVirtualParticles.back().get();
}

Pin* ParticleSystem::addPin(Particle* particle, const Ogre::Vector3& target) {
    mPins.push_back(std::make_unique<Pin>(Pin{particle, target, particle->position().distance(target)}));
    return mPins.back().get();
}

void ParticleSystem::clear() {
    // Pins go too: they would point at deleted particles.
    mPins.clear();
    mVirtualParticles.clear();
    mParticles.clear();
    mSticks.clear();
}

void ParticleSystem::copyFrom(const ParticleSystem& source) {
    // Clearing first would leave nothing to copy.
    if (&source == this)
        return;
    clear();
    mParticles.reserve(source.mParticles.size());
    // Copies keep the source order, so an index means the same particle in both systems. The stick
    // translation below depends on this.
    for (const std::unique_ptr<Particle>& original : source.mParticles) {
        Particle* copy = addParticle(original->mPosition, original->mInverseMass);
        copy->mOldPosition = original->mOldPosition;
        copy->mAcceleration = original->mAcceleration;
        copy->mActive = original->mActive;
        copy->mMovable = original->mMovable;
    }
    mSticks.reserve(source.mSticks.size());
    for (const std::unique_ptr<Stick>& original : source.mSticks) {
        // Source sticks point at source particles, so their ends are translated through list
        // positions. A stick with an end outside the source list is dropped, and the sticks after
        // it get lower indexes in the copy.
        int32_t a = source.indexOfParticle(original->a);
        int32_t b = source.indexOfParticle(original->b);
        if (a < 0 || b < 0)
            continue;
        addStick(mParticles[a].get(), mParticles[b].get(), original->restLength);
    }
    mIterations = source.mIterations;
    mDamping = source.mDamping;
    mAtRest = source.mAtRest;
    mRestDetection = source.mRestDetection;
    mRestThreshold = source.mRestThreshold;
    mFloorHeight = source.mFloorHeight;
    mCeilingHeight = source.mCeilingHeight;
}

void ParticleSystem::setAcceleration(const Ogre::Vector3& acceleration) {
    for (const std::unique_ptr<Particle>& particle : mParticles)
        particle->mAcceleration = acceleration;
}

void ParticleSystem::setParticleDamping(float damping) {
    for (const std::unique_ptr<Particle>& particle : mParticles)
        particle->mDamping = damping;
}

int32_t ParticleSystem::indexOfParticle(const Particle* particle) const {
    for (size_t i = 0; i < mParticles.size(); ++i) {
        if (mParticles[i].get() == particle)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void ParticleSystem::update(float dt) {
    // A sleeping system cannot wake through update, because this return comes before the rest
    // check. An owner that pushes a particle or changes a force must clear the flag with
    // setAtRest(false).
    if (mAtRest)
        return;
    integrate(dt);
    relaxConstraints();
    clampToFloorAndCeiling();
    // With dt at zero the rest flag stays as it was, although integrate still carries the old
    // motion on.
    if (mRestDetection && dt > 0.0f)
        updateRestState();
}

void ParticleSystem::integrate(float dt) {
    for (const std::unique_ptr<Particle>& particle : mParticles) {
        // The flag stops integration alone: sticks, pins and the height clamp can still move an
        // inactive particle.
        if (!particle->mActive)
            continue;
        const Ogre::Vector3 current = particle->mPosition;
        const float damping = mDamping * particle->mDamping;
        // The last step's motion is repeated, scaled by both dampings: with a combined damping of
        // 0.5 and no acceleration, old x 1 and current x 2 give 2.5. dt enters the acceleration
        // term alone, so the inherited motion stays per step.
        particle->mPosition = current + (current - particle->mOldPosition) * damping +
                              particle->mAcceleration * dt * dt;
        particle->mOldPosition = current;
    }
}

void ParticleSystem::relaxConstraints() {
    // Correcting one stick disturbs its neighbours, so further rounds bring connected sticks
    // closer to their rest lengths together.
    for (int32_t round = 0; round < mIterations; ++round) {
        for (const std::unique_ptr<Stick>& stick : mSticks) {
            Particle& a = *stick->a;
            Particle& b = *stick->b;
            const Ogre::Vector3 d = b.mPosition - a.mPosition;
            const float length = d.length();
            if (length <= MIN_STICK_LENGTH)
                continue;
            const float weight = (a.mInverseMass + b.mInverseMass) * length;
            // Two ends with inverse mass zero cannot move, and their sum would make the division
            // below fail.
            if (weight == 0.0f)
                continue;
            // d is not normalised, which is why the weight contains the length. Length 3, rest
            // length 2, stiffness 1 and inverse masses 1 and 1 give weight 6 and k = 1/6, so each
            // end moves 0.5 and the stick is back at 2. With unequal inverse masses the lighter
            // end moves more.
            const float k = stick->stiffness * (length - stick->restLength) / weight;
            a.mPosition += d * a.mInverseMass * k;
            b.mPosition -= d * b.mInverseMass * k;
        }
        for (const std::unique_ptr<Pin>& pin : mPins) {
            const Ogre::Vector3 d = pin->target - pin->particle->mPosition;
            // The pull ignores inverse mass, so a pin also moves a particle that sticks cannot.
            if (d.length() > MIN_PIN_DISTANCE)
                pin->particle->mPosition += d * PIN_PULL;
        }
    }
}

void ParticleSystem::clampToFloorAndCeiling() {
    for (const std::unique_ptr<Particle>& particle : mParticles) {
        if (particle->mInverseMass <= ANCHOR_INVERSE_MASS)
            continue;
        if (mFloorHeight > particle->mPosition.y) {
            particle->mPosition.y = mFloorHeight;
            // The velocity is read after the lift to the floor, so friction works on the motion
            // that is left: a sideways motion of 1 becomes 0.91. The old position stays put, so
            // the slower motion carries into the next step.
            particle->displace(particle->velocity() * -GROUND_FRICTION);
        } else if (particle->mPosition.y > mCeilingHeight) {
            particle->mPosition.y = mCeilingHeight;
        }
    }
}

void ParticleSystem::updateRestState() {
    // One particle over the threshold on one axis keeps the whole system awake. Inactive particles
    // count too, with whatever difference their two positions hold, and a system without particles
    // comes out at rest.
    for (const std::unique_ptr<Particle>& particle : mParticles) {
        const Ogre::Vector3 moved = particle->mPosition - particle->mOldPosition;
        if (std::fabs(moved.x) > mRestThreshold || std::fabs(moved.y) > mRestThreshold ||
            std::fabs(moved.z) > mRestThreshold) {
            mAtRest = false;
            return;
        }
    }
    mAtRest = true;
}

}  // namespace Verlet
