#pragma once

namespace TestSupport {

// One step of the server's 60 Hz loop.
constexpr float STEP = 1.0f / 60.0f;

}  // namespace TestSupport
