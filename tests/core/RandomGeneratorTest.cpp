/*
 * Compares RandomGenerator word for word with std::mt19937 and then checks how each kind of draw
 * turns those words into numbers. Most tests run two generators in step from the same seed, so a
 * draw that takes one word too many or too few shows up at the next comparison. The last test does
 * the same for the global and the auxiliary generator, which are shared by the whole process and
 * therefore seeded before use.
 */
#include "core/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The reference generator after the seeding's 37 thrown-away draws.
std::mt19937 referenceAfterSeed(uint32_t seed) {
    std::mt19937 reference(seed);
    reference.discard(37);
    return reference;
}

}  // namespace

TEST(RandomGenerator, InitStateMatchesTheReferenceGenerator) {
    RandomGenerator generator;
    // 5489 is the default seed of the standard generator, and the number below is its well-known
    // first output. No draws are thrown away here, unlike with seed().
    generator.initState(5489);
    EXPECT_EQ(3499211612u, generator.nextU32());
}

TEST(RandomGenerator, SeedDiscards37DrawsOfTheReferenceSequence) {
    for (uint32_t seed : {0u, 1u, 1024u, 4294967295u}) {
        RandomGenerator generator;
        generator.seed(seed);
        std::mt19937 reference = referenceAfterSeed(seed);
        // The generator's state has 624 words, so 2000 draws go through several renewals of it,
        // where a mistake in the wrap-around would show.
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(reference(), generator.nextU32()) << "seed " << seed << " draw " << i;
    }
    // A new generator is seeded with 0.
    RandomGenerator fresh;
    std::mt19937 reference = referenceAfterSeed(0);
    EXPECT_EQ(reference(), fresh.nextU32());
}

TEST(RandomGenerator, DrawFormulas) {
    RandomGenerator generator;
    generator.seed(1024);
    EXPECT_EQ(12582, generator.randomInt());
    EXPECT_EQ(4701, generator.randomInt());
    EXPECT_EQ(422, generator.randomInt());

    // Each draw formula applied to the same underlying word.
    RandomGenerator a;
    RandomGenerator b;
    // Both generators start from the same default seed. Every formula has to use exactly one word,
    // or the two would drift apart and the following rounds would fail.
    for (int i = 0; i < 200; ++i) {
        uint32_t word = a.nextU32();
        // Dividing by 2 to the 32nd gives a value from 0 up to but not including 1, so randomInt
        // below ends at 32767.
        double real = word / 4294967296.0;
        switch (i % 4) {
        case 0:
            EXPECT_EQ(real, b.real());
            break;
        case 1:
            EXPECT_EQ(static_cast<float>(real), b.unit());
            break;
        case 2:
            EXPECT_EQ(static_cast<int32_t>(std::trunc(32768.0 * real)), b.randomInt());
            break;
        case 3: {
            float width = 2.5f - -4.0f;
            // The width is 6.5, and only the final sum is narrowed to float. A word giving real =
            // 0.5 leads to -4 + 3.25 = -0.75.
            EXPECT_EQ(static_cast<float>(-4.0 + real * width), b.range(-4.0f, 2.5f));
            break;
        }
        }
    }
}

TEST(RandomGenerator, DegenerateRangesDrawNothing) {
    RandomGenerator generator;
    RandomGenerator untouched;
    // Equal bounds give that bound, and reversed ones give the lowest int32_t. It is written as a
    // subtraction because 2147483648 itself doesn't fit an int.
    EXPECT_EQ(5, generator.intRange(5, 5));
    EXPECT_EQ(-2147483647 - 1, generator.intRange(6, 5));
    EXPECT_EQ(5, generator.intRangeUnbiased(5, 5));
    EXPECT_EQ(-2147483647 - 1, generator.intRangeUnbiased(6, 5));
    // Equal next words prove that none of the four calls used up a draw, so the sequence after
    // them is not shifted.
    EXPECT_EQ(untouched.nextU32(), generator.nextU32());
}

TEST(RandomGenerator, IntRangeStaysInsideItsBounds) {
    struct Case {
        int32_t a;
        int32_t b;
    };
    // The fourth range holds 2 to the 32nd values, one more than a 32-bit count can express, so it
    // tests the width calculation at its limit.
    const Case cases[] = {{0, 1}, {-3, 3}, {10, 12}, {-2147483647 - 1, 2147483647}, {0, 2147483647}};
    RandomGenerator generator;
    for (const Case& c : cases) {
        for (int i = 0; i < 1000; ++i) {
            int32_t value = generator.intRange(c.a, c.b);
            ASSERT_GE(value, c.a);
            ASSERT_LE(value, c.b);
            int32_t unbiased = generator.intRangeUnbiased(c.a, c.b);
            ASSERT_GE(unbiased, c.a);
            ASSERT_LE(unbiased, c.b);
        }
    }
}

TEST(RandomGenerator, IntRangeTruncatesTowardsZeroBelowZero) {
    // Draws that land in (-1, 0) truncate to 0 as well, so 0 comes up about
    // twice as often as its neighbours and -3 only for an exact draw.
    RandomGenerator generator;
    // Index 0 stands for -3 and index 3 for 0. Of 7000 draws about 1000 fall to each value from -2
    // to 3 except 0, which gets about 2000; the factor 3/2 leaves room for chance.
    int counts[7] = {};
    for (int i = 0; i < 7000; ++i)
        ++counts[generator.intRange(-3, 3) + 3];
    EXPECT_EQ(0, counts[0]);
    EXPECT_GT(counts[3], counts[4] * 3 / 2);
    EXPECT_GT(counts[3], counts[2] * 3 / 2);
}

TEST(RandomGenerator, IntRangeUnbiasedTakesTheHighWordOfTheProduct) {
    RandomGenerator generator;
    RandomGenerator mirror;
    const uint32_t n = 6;
    // For n = 6 the division gives 715827882, so the limit is 4294967291. The four low words above
    // it are drawn again, which leaves each result equally many accepted words.
    const uint32_t limit = static_cast<uint32_t>((0x100000000ull / n) * n - 1);
    for (int i = 0; i < 100; ++i) {
        uint64_t product;
        do {
            product = static_cast<uint64_t>(mirror.nextU32()) * n;
        } while (static_cast<uint32_t>(product) > limit);
        // The high word runs from 0 to 5 and is added to the lower bound. A word of 2147483648,
        // for example, gives a product of 3 times 2 to the 32nd, hence 13.
        EXPECT_EQ(10 + static_cast<int32_t>(product >> 32), generator.intRangeUnbiased(10, 15));
    }
}

TEST(RandomGenerator, SeedByArrayFollowsTheReferenceInitialisation) {
    // The reference sequence for this key begins 1067595299, 955945823, ...;
    // the 625 thrown-away draws end with its first word.
    const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
    RandomGenerator generator;
    generator.seedByArray(key, 4);
    EXPECT_EQ(955945823u, generator.nextU32());
    EXPECT_EQ(477289528u, generator.nextU32());

    RandomGenerator empty;
    empty.seedByArray(nullptr, 0);
    RandomGenerator plain;
    // With an empty key only the fixed starting state remains, and no draws are thrown away.
    plain.initState(19650218u);
    EXPECT_EQ(plain.nextU32(), empty.nextU32());
}

TEST(RandomGenerator, CopyContinuesTheSameSequence) {
    RandomGenerator generator;
    generator.seed(77);
    // One draw before copying makes sure that the position in the sequence is copied too, not just
    // the seed.
    generator.intRangeUnbiased(0, 9);
    RandomGenerator copy = generator;
    // Drawing from both in turn also shows that the copy has its own state; with a shared one,
    // each would take words from the other.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(generator.intRangeUnbiased(0, 9), copy.intRangeUnbiased(0, 9));
}

TEST(RandomGenerator, GlobalAndAuxiliaryGeneratorsAreIndependent) {
    seedRandom(1024);
    seedAuxRandom(1024);
    EXPECT_EQ(12582, randomInt());
    EXPECT_EQ(4701, randomInt());
    EXPECT_EQ(422, randomInt());
    // Draws from the global generator leave the auxiliary one where it was.
    EXPECT_EQ(12582, auxRandomInt());

    seedRandom(5);
    RandomGenerator expected;
    expected.seed(5);
    // The order of these lines matters, since each comparison moves both generators on by one
    // draw. randomSigned has to equal a range from -1 to 1.
    EXPECT_EQ(expected.unit(), randomUnit());
    EXPECT_EQ(expected.range(2.0f, 3.0f), randomRange(2.0f, 3.0f));
    EXPECT_EQ(expected.range(-1.0f, 1.0f), randomSigned());
    EXPECT_EQ(expected.nextU32(), globalRandomGenerator().nextU32());

    seedAuxRandom(5);
    RandomGenerator expectedAux;
    expectedAux.seed(5);
    EXPECT_EQ(expectedAux.unit(), auxRandomUnit());
    EXPECT_EQ(expectedAux.range(2.0f, 3.0f), auxRandomRange(2.0f, 3.0f));
    EXPECT_EQ(expectedAux.range(-1.0f, 1.0f), auxRandomSigned());
    EXPECT_EQ(expectedAux.nextU32(), auxRandomGenerator().nextU32());
    EXPECT_NE(&globalRandomGenerator(), &auxRandomGenerator());
}
