#pragma once

#include "core/physics/Animation.h"
#include "core/physics/Skeleton.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TiXmlDocument;

// A soldier model as read from its model file and the shared animation set:
// the skeleton that soldiers made from it copy, and the animations by their
// position in the animation file (the animation ids).
class ModelBlueprint {
public:
    ModelBlueprint() : skeleton(new Skeleton(1.0f)) {}

    // The skeleton and the animations of the two files; a model file without
    // its model element stops the program.
    static std::unique_ptr<ModelBlueprint> read(const TiXmlDocument& modelDocument,
                                                const TiXmlDocument& animationDocument);

    std::unique_ptr<Skeleton> skeleton;
    // One stick index per voxel binding group, in file order.
    std::vector<int32_t> voxelBindings;
    std::map<int32_t, Animation> animations;
};

// The kind number of an animation control key word; unknown words are 2.
int32_t controlKeyKind(const std::string& key);
