/*
 * Checks that the fuzzing harness repeats its inputs for a given seed, and that two environment
 * variables can replace the seed and the run count. The inputs of each run are collected and
 * compared as whole lists.
 */
#include "tests/support/Fuzz.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Puts the fuzzing words of the environment back as they were, whatever a
// long run by hand set; the test starts without them.
class FuzzWords {
public:
    FuzzWords() {
        for (Saved& word : mWords) {
            // The text is copied before unsetenv, which may invalidate the pointer. present keeps
            // an unset variable apart from one set to empty.
            const char* value = std::getenv(word.name);
            word.present = value != nullptr;
            word.value = value ? value : "";
            unsetenv(word.name);
        }
    }
    ~FuzzWords() {
        for (const Saved& word : mWords) {
            if (word.present)
                setenv(word.name, word.value.c_str(), 1);
            else
                unsetenv(word.name);
        }
    }
    // A copy would restore the environment a second time when destroyed.
    FuzzWords(const FuzzWords&) = delete;
    FuzzWords& operator=(const FuzzWords&) = delete;

private:
    struct Saved {
        const char* name;
        bool present;
        std::string value;
    };
    Saved mWords[2] = {{"ZKT_FUZZ_SEED", false, ""}, {"ZKT_FUZZ_RUNS", false, ""}};
};

std::vector<std::string> fuzzedFrom(uint32_t seed) {
    std::vector<std::string> inputs;
    TestSupport::fuzzBytes({"a valid input"}, seed, 40, [&](const std::string& input) { inputs.push_back(input); });
    return inputs;
}

}  // namespace

TEST(ByteFuzzer, TheEnvironmentsSeedAndRunCountReplaceTheHarnesss) {
    FuzzWords words;
    const std::vector<std::string> own = fuzzedFrom(7);
    // The unchanged input comes first, followed by the 40 runs.
    ASSERT_EQ(own.size(), 41u);
    EXPECT_EQ(own[0], "a valid input");
    EXPECT_EQ(fuzzedFrom(7), own);

    setenv("ZKT_FUZZ_SEED", "8", 1);
    const std::vector<std::string> other = fuzzedFrom(7);
    EXPECT_NE(other, own);
    unsetenv("ZKT_FUZZ_SEED");
    EXPECT_EQ(fuzzedFrom(8), other);

    // A word that is not a whole number keeps the harness's seed.
    for (const char* text : {"", "7x", "x"}) {
        setenv("ZKT_FUZZ_SEED", text, 1);
        EXPECT_EQ(fuzzedFrom(7), own) << text;
    }

    setenv("ZKT_FUZZ_RUNS", "3", 1);
    // Three runs give four inputs, the same as the first four of the long list, so the count does
    // not alter the sequence.
    EXPECT_EQ(fuzzedFrom(7), std::vector<std::string>(own.begin(), own.begin() + 4));
}
