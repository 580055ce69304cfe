#include "core/physics/ParticleSystem.h"

#include <benchmark/benchmark.h>

#include <OgreVector.h>

namespace {

// One fixed step of the shared body system with a soldier-sized chain of
// particles per body, as hundreds of soldiers load it.
void BM_BodySystemStep(benchmark::State& state) {
    const int32_t bodies = static_cast<int32_t>(state.range(0));
    const int32_t particlesPerBody = 13;
    Verlet::ParticleSystem system(2, 0.99f);
    system.setAcceleration(Ogre::Vector3(0.0f, -9.81f, 0.0f));
    for (int32_t body = 0; body < bodies; ++body) {
        Verlet::Particle* previous = nullptr;
        for (int32_t i = 0; i < particlesPerBody; ++i) {
            Ogre::Vector3 position(float(body % 30) * 3.0f, 1.0f + 0.15f * float(i), float(body / 30) * 3.0f);
            Verlet::Particle* particle = system.addParticle(position, 1.0f);
            if (previous)
                system.addStickAtCurrentLength(previous, particle);
            previous = particle;
        }
    }
    for (auto _ : state) {
        system.update(1.0f / 60.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * bodies);
}

}  // namespace

BENCHMARK(BM_BodySystemStep)->Arg(100)->Arg(400);
