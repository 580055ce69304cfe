/*
 * Produces repeatable pseudo-random numbers from a 624-word Mersenne Twister state. Seeding fills
 * the state and discards some draws; nextU32 then hands out one scrambled word at a time and
 * regenerates the whole state when the words run out. The other draws scale or filter what nextU32
 * returns, so the number and order of calls decide every later result. Two separate instances
 * serve the free functions at the end, and drawing from one leaves the sequence of the other
 * alone.
 */
#include "core/RandomGenerator.h"

#include <algorithm>
#include <cmath>

namespace {

const int32_t MIDDLE_DISTANCE = 397;
const uint32_t MATRIX_A = 0x9908B0DFu;
const uint32_t UPPER_MASK = 0x80000000u;
const uint32_t LOWER_MASK = 0x7FFFFFFFu;
const int32_t SEED_DISCARDS = 37;
const int32_t ARRAY_SEED_DISCARDS = 625;
// 2147483648 does not fit an int literal, so the smallest int is written as a subtraction.
const int32_t NO_RANGE = -2147483647 - 1;

}  // namespace

RandomGenerator::RandomGenerator() {
    seed(0);
    // 0 marks that no limit is cached; intRangeUnbiased returns before the comparison when its
    // range count is 0.
    cachedRange = 0;
}

void RandomGenerator::initState(uint32_t seed) {
    state[0] = seed;
    for (int32_t i = 1; i < STATE_SIZE; ++i)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<uint32_t>(i);
    // An index past the last word makes the next draw regenerate the state first.
    index = STATE_SIZE;
}

void RandomGenerator::seed(uint32_t seed) {
    initState(seed);
    for (int32_t i = 0; i < SEED_DISCARDS; ++i)
        nextU32();
}

void RandomGenerator::seedByArray(const uint32_t* key, int32_t length) {
    initState(19650218u);
    if (length <= 0 || !key)
        return;
    int32_t i = 1;
    int32_t j = 0;
    // Runs at least 624 steps, and more for a longer key, so that every key word is mixed in; a
    // shorter key is repeated.
    for (int32_t k = std::max(STATE_SIZE, length); k > 0; --k) {
        state[i] = (state[i] ^ ((state[i - 1] ^ (state[i - 1] >> 30)) * 1664525u)) + key[j] +
                   static_cast<uint32_t>(j);
        ++i;
        ++j;
        if (i >= STATE_SIZE) {
            // Each step reads the word before its own. When i wraps to 1, that is word 0, so the
            // last word is carried over there.
            state[0] = state[STATE_SIZE - 1];
            i = 1;
        }
        if (j >= length)
            j = 0;
    }
    // The second pass goes on from the i where the first one stopped and takes 623 steps.
    for (int32_t k = STATE_SIZE - 1; k > 0; --k) {
        state[i] = (state[i] ^ ((state[i - 1] ^ (state[i - 1] >> 30)) * 1566083941u)) -
                   static_cast<uint32_t>(i);
        ++i;
        if (i >= STATE_SIZE) {
            state[0] = state[STATE_SIZE - 1];
            i = 1;
        }
    }
    // A set top bit rules out an all-zero state, from which the twister would give nothing but
    // zeros.
    state[0] = 0x80000000u;
    // Index 0 hands out the words just mixed without regenerating. The 625 discards use up all 624
    // of them plus the first word of the next state, so a caller's first draw is that state's
    // second word.
    index = 0;
    for (int32_t k = 0; k < ARRAY_SEED_DISCARDS; ++k)
        nextU32();
}

void RandomGenerator::regenerate() {
    // The state is rewritten in place and the order matters: from k = 227 on, k + 397 wraps round
    // to words already renewed in this pass, and the last step reads the new word 0.
    for (int32_t k = 0; k < STATE_SIZE; ++k) {
        uint32_t y = (state[k] & UPPER_MASK) | (state[(k + 1) % STATE_SIZE] & LOWER_MASK);
        state[k] = state[(k + MIDDLE_DISTANCE) % STATE_SIZE] ^ (y >> 1) ^ ((y & 1u) ? MATRIX_A : 0u);
    }
    index = 0;
}

uint32_t RandomGenerator::nextU32() {
    if (index >= STATE_SIZE)
        regenerate();
    uint32_t y = state[index++];
    // The shifts scramble a copy; the stored word stays as it is for the next regeneration.
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

double RandomGenerator::real() { return static_cast<double>(nextU32()) * (1.0 / 4294967296.0); }

float RandomGenerator::unit() { return static_cast<float>(real()); }

int32_t RandomGenerator::intRange(int32_t a, int32_t b) {
    if (a == b)
        return a;
    if (a > b)
        return NO_RANGE;
    // Counted in unsigned arithmetic, since b - a can exceed the largest int.
    uint32_t n = static_cast<uint32_t>(b) - static_cast<uint32_t>(a) + 1u;
    double r = std::trunc(static_cast<double>(n) * real() + static_cast<double>(a));
    // The sum can round up to b + 1: with a = 1073741824 and b one higher, the largest draw gives
    // a + 2, which is held at b.
    if (r > static_cast<double>(b))
        return b;
    return static_cast<int32_t>(r);
}

int32_t RandomGenerator::randomInt() { return intRange(0, 32767); }

float RandomGenerator::range(float a, float b) {
    // The width is rounded to single precision before the double arithmetic; computing it in
    // double could change the draws of a given seed.
    float width = b - a;
    return static_cast<float>(static_cast<double>(a) + real() * static_cast<double>(width));
}

int32_t RandomGenerator::intRangeUnbiased(int32_t a, int32_t b) {
    if (a == b)
        return a;
    if (a > b)
        return NO_RANGE;
    uint32_t n = static_cast<uint32_t>(b) - static_cast<uint32_t>(a) + 1u;
    if (n == 0) {
        // Every 32-bit value is in range: one draw is already unbiased.
        return static_cast<int32_t>(nextU32());
    }
    if (n != cachedRange) {
        // The limit is the largest multiple of n up to 2 to the power 32, less 1. For n = 6 that
        // is 4294967291, so four low words are refused; for a power of two none is. It depends on
        // n alone and is kept until n changes.
        limit = static_cast<uint32_t>((0x100000000ull / n) * n - 1u);
        cachedRange = n;
    }
    uint64_t product;
    do {
        product = static_cast<uint64_t>(nextU32()) * n;
    } while (static_cast<uint32_t>(product) > limit);
    // Added unsigned, so a negative a wraps round to the right result: -3 plus offset 5 gives 2.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(product >> 32));
}

namespace {

// Function-local instances are ready for whatever draws first, even from
// another unit's start-up code; the references below build them before main.
RandomGenerator& globalInstance() {
    static RandomGenerator generator;
    return generator;
}

RandomGenerator& auxInstance() {
    static RandomGenerator generator;
    return generator;
}

[[maybe_unused]] RandomGenerator& builtGlobal = globalInstance();
[[maybe_unused]] RandomGenerator& builtAux = auxInstance();

}  // namespace

void seedRandom(uint32_t seed) { globalInstance().seed(seed); }
float randomUnit() { return globalInstance().unit(); }
int32_t randomInt() { return globalInstance().randomInt(); }
float randomRange(float a, float b) { return globalInstance().range(a, b); }
float randomSigned() { return globalInstance().range(-1.0f, 1.0f); }
// Hands out the instance itself: draws through the reference advance the same sequence as the
// functions above, while a copy goes its own way.
RandomGenerator& globalRandomGenerator() { return globalInstance(); }

void seedAuxRandom(uint32_t seed) { auxInstance().seed(seed); }
float auxRandomUnit() { return auxInstance().unit(); }
int32_t auxRandomInt() { return auxInstance().randomInt(); }
float auxRandomRange(float a, float b) { return auxInstance().range(a, b); }
float auxRandomSigned() { return auxInstance().range(-1.0f, 1.0f); }
RandomGenerator& auxRandomGenerator() { return auxInstance(); }
