#pragma once

#include <cstdint>
#include <cstdlib>

namespace BenchSupport {

// The tests run each measurement once, short, with ZKT_BENCH_CHECK set: one
// iteration, and every warm-up, settling or measured stretch cut to a step
// or two. It shows that the measurement still starts, joins and ends; its
// figures mean nothing.
inline bool isCheckRun() { return std::getenv("ZKT_BENCH_CHECK") != nullptr; }

// A stretch of a measurement, or its length in the check run.
inline int64_t runLength(int64_t measured, int64_t checked = 1) { return isCheckRun() ? checked : measured; }

}  // namespace BenchSupport
