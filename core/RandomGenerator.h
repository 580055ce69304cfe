#pragma once

#include <cstdint>

// A 32-bit Mersenne Twister with the draw formulas the simulation relies on.
// The seeding and the formulas are fixed exactly so that a given seed
// reproduces the simulation's draws; copying a generator copies its whole
// state, and the copy continues with the same sequence.
class RandomGenerator {
public:
    static constexpr int32_t STATE_SIZE = 624;

    RandomGenerator();

    // The reference initialisation; the next draw regenerates the state.
    void initState(uint32_t seed);
    // initState, then 37 draws thrown away.
    void seed(uint32_t seed);
    // The reference initialisation by array, then the initialised words are
    // handed out as they are and 625 draws are thrown away. A key of length 0
    // or less leaves the generator as initState(19650218) did.
    void seedByArray(const uint32_t* key, int32_t length);

    uint32_t nextU32();
    // [0, 1).
    double real();
    // real() in single precision: the largest draws round to exactly 1.0.
    float unit();
    // [a, b] by scaling and truncating towards zero; a when a == b and
    // -2147483648 without drawing when a > b.
    int32_t intRange(int32_t a, int32_t b);
    // 0..32767.
    int32_t randomInt();
    // [a, b).
    float range(float a, float b);
    // [a, b] without bias, by rejection; a when a == b and -2147483648 without
    // drawing when a > b. The full 32-bit range takes one draw as it is.
    int32_t intRangeUnbiased(int32_t a, int32_t b);

private:
    void regenerate();

    uint32_t state[STATE_SIZE];
    int32_t index = STATE_SIZE;
    uint32_t cachedRange = 0;
    uint32_t limit = 0;
};

// The global generator: every simulation draw that has no generator of its
// own. Seeded with 0 before main.
void seedRandom(uint32_t seed);
float randomUnit();
int32_t randomInt();
float randomRange(float a, float b);
// [-1, 1).
float randomSigned();
RandomGenerator& globalRandomGenerator();

// The auxiliary generator, independent of the global one: decoration,
// animation playback and a few queries draw from it. Seeded with 0 before
// main.
void seedAuxRandom(uint32_t seed);
float auxRandomUnit();
int32_t auxRandomInt();
float auxRandomRange(float a, float b);
float auxRandomSigned();
RandomGenerator& auxRandomGenerator();
