/*
 * Notes requests for visuals in public lists, in the order they arrive, for a test to read
 * afterwards. Each create method shown here returns a new object, so the game gets a pointer it
 * can use. Generators write into the ladder list of the manager that made them, so the manager
 * must outlive them.
 */
#pragma once

#include "app/headless/VisualManagerInterface.h"

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <string>
#include <vector>

namespace TestSupport {

// A do-nothing visual manager that notes the static-object, character and
// item visuals it hands out and the ladders its generators are asked to
// draw. Lend it to a game (GameTestAccess::visualManager) for the game's
// lifetime.
class RecordingVisualManager : public Visual::ManagerInterface {
public:
    struct Ladder {
        float height;
        Ogre::Vector3 foot;
    };
    struct CharacterVisual {
        // Stored as received and not owned: once the character is deleted, the pointer may be
        // compared but not followed.
        Character* character;
        std::string meshName;
        Ogre::ColourValue colour;
        const ModelBlueprint* blueprint;
    };
    struct ItemVisual {
        Item* item;
        std::string modelName;
        std::string texture;
    };

    Visual::Object* createStaticObjectVisual(const std::string& meshName, const Ogre::Vector3&,
                                             const Ogre::Quaternion&) override {
        staticObjectVisuals.push_back(meshName);
        // The pointer is not kept here, so the manager does not delete the object; that is left to
        // whoever receives it.
        return new Visual::Object();
    }
    Visual::Object* createCharacterVisual(Character* character, const std::string& meshName,
                                          const Ogre::ColourValue& colour, const ModelBlueprint* blueprint) override {
        characterVisuals.push_back(CharacterVisual{character, meshName, colour, blueprint});
        return new Visual::Object();
    }
    Visual::Object* createItemVisual(Item* item, const std::string& modelName, const std::string& texture) override {
        itemVisuals.push_back(ItemVisual{item, modelName, texture});
        return new Visual::Object();
    }
    // Several generators may exist at once; their ladders all end up in the same list.
    Visual::GeneratorInterface* createGenerator() override { return new Generator(*this); }

    std::vector<std::string> staticObjectVisuals;
    std::vector<CharacterVisual> characterVisuals;
    std::vector<ItemVisual> itemVisuals;
    std::vector<Ladder> ladders;

private:
    class Generator : public Visual::GeneratorInterface {
    public:
        explicit Generator(RecordingVisualManager& manager) : mManager(manager) {}
        // The orientation is dropped; a test can check height and foot only.
        void generateLadder(float height, const Ogre::Vector3& foot, const Ogre::Quaternion&) override {
            mManager.ladders.push_back(Ladder{height, foot});
        }

    private:
        RecordingVisualManager& mManager;
    };
};

}  // namespace TestSupport
