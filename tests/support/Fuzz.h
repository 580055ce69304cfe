#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TestSupport {

// Feeds a reader mutated copies of valid inputs: bytes flipped, replaced by
// edge values, dropped, inserted and the input cut short. The run is
// repeatable from its seed. ZKT_FUZZ_RUNS in the environment replaces the
// number of runs (a longer run by hand).
void fuzzBytes(const std::vector<std::string>& seeds, uint32_t seed, int32_t runs,
               const std::function<void(const std::string&)>& reader);

}  // namespace TestSupport
