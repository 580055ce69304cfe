#pragma once

#include <cstdint>
#include <vector>

class StaticObject;

// A line of static objects that belong together: the pieces of a wall or
// fence, a contour, a sign. The game owns the line and its pieces.
class TrenchLine {
public:
    TrenchLine() = default;
    TrenchLine(const TrenchLine&) = delete;
    TrenchLine& operator=(const TrenchLine&) = delete;

    void addSegment(StaticObject* object) { mSegments.push_back(object); }
    int32_t getSegmentCount() const { return int32_t(mSegments.size()); }
    StaticObject* getSegmentObject(int32_t index) const { return mSegments.at(size_t(index)); }
    // Soldiers may climb its walls.
    bool isClimbable() const { return mClimbable; }
    void setClimbable(bool climbable) { mClimbable = climbable; }

private:
    std::vector<StaticObject*> mSegments;
    bool mClimbable = false;
};
