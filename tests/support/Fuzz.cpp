/*
 * Runs a reader over seed inputs and then over randomly damaged copies of them. The environment is
 * consulted once per call, before the first input, and one generator drives both the choice of
 * seed and its damage.
 */
#include "tests/support/Fuzz.h"

#include <cstdlib>
#include <random>

namespace TestSupport {

namespace {

int32_t runCount(int32_t runs) {
    const char* text = std::getenv("ZKT_FUZZ_RUNS");
    if (!text)
        return runs;
    // Text without a leading number parses as 0, so it keeps the caller's count, as do 0 and
    // negative values.
    const long value = std::strtol(text, nullptr, 10);
    return value > 0 ? int32_t(value) : runs;
}

// A seed that is not a whole number keeps the harness's own.
uint32_t runSeed(uint32_t seed) {
    const char* text = std::getenv("ZKT_FUZZ_SEED");
    if (!text || !*text)
        return seed;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return *end == '\0' ? uint32_t(value) : seed;
}

std::string mutate(std::string input, std::mt19937& random) {
    static const unsigned char EDGE_BYTES[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    // One to four changes are stacked on the same copy, so a later one may meet an input that an
    // earlier one emptied; then only the insertion has an effect.
    const int32_t changes = 1 + int32_t(random() % 4);
    for (int32_t i = 0; i < changes; ++i) {
        const size_t at = input.empty() ? 0 : random() % input.size();
        switch (random() % 5) {
        case 0:
            if (!input.empty())
                input[at] = char(input[at] ^ (1 << (random() % 8)));
            break;
        case 1:
            if (!input.empty())
                input[at] = char(EDGE_BYTES[random() % sizeof(EDGE_BYTES)]);
            break;
        case 2:
            if (!input.empty())
                input.erase(at, 1 + random() % 4);
            break;
        case 3:
            input.insert(at, 1 + random() % 4, char(random()));
            break;
        default:
            input.resize(at);
            break;
        }
    }
    return input;
}

}  // namespace

void fuzzBytes(const std::vector<std::string>& seeds, uint32_t seed, int32_t runs,
               const std::function<void(const std::string&)>& reader) {
    std::mt19937 random(runSeed(seed));
    const int32_t total = runCount(runs);
    // The unchanged seeds go first and do not count towards the runs.
    for (const std::string& input : seeds)
        reader(input);
    for (int32_t run = 0; run < total && !seeds.empty(); ++run)
        reader(mutate(seeds[random() % seeds.size()], random));
}

}  // namespace TestSupport
