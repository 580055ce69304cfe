#pragma once

#include <vector>

class GovernArea;
class WorldBlock;

// Among the blocks of the listed bases (capturable ones only when asked),
// the one nearest to the block, box centre to box centre; a base standing
// in the block itself is passed over. None and 1,000,000 when there is
// none; the earlier base wins a tie.
void findNearestBaseBlock(const WorldBlock* block, const std::vector<GovernArea*>& bases, WorldBlock*& nearest,
                          float& distance, bool capturableOnly);
// The bases facing the sources across the front: for each source the
// nearest capturable candidate, then every other capturable candidate that
// lies on the ground within that distance plus the margin of the source.
void selectFrontBases(const std::vector<GovernArea*>& candidates, const std::vector<GovernArea*>& sources,
                      std::vector<GovernArea*>& out, float margin);
