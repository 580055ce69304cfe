/*
 * Turns a parsed model document and a parsed animation document into one ModelBlueprint. The model
 * side gives the skeleton and one stick index per voxel binding group; the animation side gives
 * the animations with their keyframes and controls. Positions from both documents go through the
 * same scaling, so poses and skeleton agree in size.
 */
#include "config/ModelBlueprint.h"

#include "core/Log.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"

#include <tinyxml.h>

namespace {

// Model and animation files are in model units: 32 to a world unit.
const float MODEL_UNIT = 0.03125f;
// Animation poses stand this much higher than the model's rest pose.
const float POSE_LIFT = 0.1f;

// A word's position in this table is its kind number, so the order carries meaning: "weak_hand" is
// 0, "magazine" is 2 and "effect" is 13. Inserting or moving a word renumbers the kinds after it.
const char* const CONTROL_KEYS[] = {"weak_hand", "strong_hand", "magazine", "cycle", "cycle_part",
                                    "shoot",     "push",        "hit_ground", "bounce", "swing",
                                    "action",    "reload",      "stop",     "effect"};
// The same number as "magazine", so the kind alone does not tell the two apart; AnimationControl
// keeps the word itself beside the kind.
const int32_t UNKNOWN_CONTROL_KIND = 2;

float readReal(const TiXmlElement* element, const char* name, float defaultValue) {
    return TextConverter::parseReal(getAttribute(element, name), defaultValue);
}

int32_t readInt(const TiXmlElement* element, const char* name, int32_t defaultValue) {
    return TextConverter::parseInt(getAttribute(element, name), defaultValue);
}

// Scales file coordinates by 1/32, so 16 becomes 0.5. Starting from zero gives a defined result
// for a coordinate that the read leaves untouched.
Ogre::Vector3 readModelPosition(const TiXmlElement* element) {
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    readXYZAttributes(element, position);
    return position * MODEL_UNIT;
}

// Works in two passes by element name, so all particles are added as bones before the first stick,
// however the two are mixed in the file.
void readSkeleton(const TiXmlElement* skeletonElement, Skeleton& skeleton) {
    for (const TiXmlElement* particle = skeletonElement->FirstChildElement("particle"); particle;
         particle = particle->NextSiblingElement("particle")) {
        skeleton.addBone(readModelPosition(particle), readReal(particle, "invMass", 1.0f),
                         readInt(particle, "id", 0), getAttribute(particle, "name"),
                         readInt(particle, "bodyAreaHint", 0));
    }
    for (const TiXmlElement* stick = skeletonElement->FirstChildElement("stick"); stick;
         stick = stick->NextSiblingElement("stick")) {
        skeleton.addStick(readInt(stick, "a", 0), readInt(stick, "b", 0));
    }
}

Animation readAnimation(const TiXmlElement* element) {
    Animation animation;
    animation.setLoop(readInt(element, "loop", 0) != 0);
    animation.setEnd(readReal(element, "end", 0.0f));
    const float speed = readReal(element, "speed", 1.0f);
    const float spread = readReal(element, "speed_spread", 0.0f);
    // The spread goes both ways: speed 1 with spread 0.25 gives the range 0.75 to 1.25, and a
    // spread of 0 makes both ends equal.
    animation.setSpeedRange(speed - spread, speed + spread);
    animation.setComment(getAttribute(element, "comment"));
    std::vector<Ogre::Vector3> positions;
    for (const TiXmlElement* frame = element->FirstChildElement("frame"); frame;
         frame = frame->NextSiblingElement("frame")) {
        const float time = readReal(frame, "time", 0.0f);
        // The buffer is shared by all frames; without this each keyframe would also carry the
        // positions of the frames before it.
        positions.clear();
        for (const TiXmlElement* position = frame->FirstChildElement("position"); position;
             position = position->NextSiblingElement("position")) {
            // The lift is added after the scaling and so is in world units: a file height of 32
            // becomes 1.0 + 0.1 = 1.1.
            positions.push_back(readModelPosition(position) + Ogre::Vector3(0.0f, POSE_LIFT, 0.0f));
        }
        animation.addKeyframe(time, positions);
        for (const TiXmlElement* control = frame->FirstChildElement("control"); control;
             control = control->NextSiblingElement("control")) {
            AnimationControl key;
            key.key = getAttribute(control, "key");
            key.kind = controlKeyKind(key.key);
            key.value = readInt(control, "value", 0);
            animation.addControl(time, key);
        }
    }
    return animation;
}

}  // namespace

int32_t controlKeyKind(const std::string& key) {
    for (int32_t kind = 0; kind < int32_t(sizeof(CONTROL_KEYS) / sizeof(CONTROL_KEYS[0])); ++kind) {
        if (key == CONTROL_KEYS[kind])
            return kind;
    }
    return UNKNOWN_CONTROL_KIND;
}

std::unique_ptr<ModelBlueprint> ModelBlueprint::read(const TiXmlDocument& modelDocument,
                                                     const TiXmlDocument& animationDocument) {
    std::unique_ptr<ModelBlueprint> blueprint(new ModelBlueprint());
    const TiXmlElement* model = modelDocument.FirstChildElement("model");
    if (!model) {
        log("CHECK: model not found in file");
        fatalError();
    }
    // Without a skeleton element the blueprint keeps the skeleton its constructor made, with no
    // bones added.
    if (const TiXmlElement* skeleton = model->FirstChildElement("skeleton"))
        readSkeleton(skeleton, *blueprint->skeleton);
    if (const TiXmlElement* bindings = model->FirstChildElement("skeletonVoxelBindings")) {
        for (const TiXmlElement* group = bindings->FirstChildElement("group"); group;
             group = group->NextSiblingElement("group")) {
            // A group without a constraintIndex still gets an entry, so positions in the list keep
            // matching the groups in the file.
            blueprint->voxelBindings.push_back(readInt(group, "constraintIndex", 0));
        }
    }
    if (const TiXmlElement* animations = animationDocument.FirstChildElement("animations")) {
        int32_t index = 0;
        for (const TiXmlElement* animation = animations->FirstChildElement("animation"); animation;
             animation = animation->NextSiblingElement("animation")) {
            // Ids count up from 0, so an animation inserted before others in the file shifts the
            // ids of those that follow.
            blueprint->animations[index++] = readAnimation(animation);
        }
    }
    return blueprint;
}
