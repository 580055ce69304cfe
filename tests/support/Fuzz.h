#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TestSupport {

// Feeds a reader mutated copies of valid inputs: bytes flipped, replaced by
// edge values, dropped, inserted and the input cut short. The run is
// repeatable from its seed. In the environment ZKT_FUZZ_RUNS replaces the
// number of runs and ZKT_FUZZ_SEED the seed (a longer or another run by
// hand).
void fuzzBytes(const std::vector<std::string>& seeds, uint32_t seed, int32_t runs,
               const std::function<void(const std::string&)>& reader);

}  // namespace TestSupport
