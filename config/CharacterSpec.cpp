#include "config/CharacterSpec.h"

#include "core/RandomGenerator.h"

CharacterSpec* getDefaultCharacterSpec() {
    static CharacterSpec defaultSpec;
    return &defaultSpec;
}

int32_t CharacterSpec::pickAnimationId(int32_t animationId) const {
    auto found = animationBindings.find(animationId);
    if (found == animationBindings.end() || found->second.empty())
        return -1;
    const std::vector<int32_t>& bound = found->second;
    if (bound.size() == 1)
        return bound.front();
    return bound[size_t(randomInt()) % bound.size()];
}
