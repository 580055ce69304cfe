#pragma once

#include "definitions/Result.h"

#include <vector>

namespace TestSupport {

// Keeps a copy of every context it is applied with.
class RecordingResult : public Result {
public:
    explicit RecordingResult(std::vector<ResultContext>& applied) : mApplied(applied) {}
    void apply(const ResultContext& context) override { mApplied.push_back(context); }

private:
    std::vector<ResultContext>& mApplied;
};

}  // namespace TestSupport
