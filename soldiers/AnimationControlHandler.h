#pragma once

#include <vector>

class Animation;
struct AnimationControl;

// A soldier state that acts at exact moments of its animation: it is handed
// the control events its layer crossed in the last step.
class AnimationControlHandler {
public:
    virtual ~AnimationControlHandler() = default;
    virtual void handleEvents(const std::vector<AnimationControl>& events, const Animation& animation, float time,
                              float dt) = 0;
};
