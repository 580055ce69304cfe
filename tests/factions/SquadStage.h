#pragma once

#include "config/SquadConfig.h"
#include "definitions/ContentTables.h"
#include "factions/TeamInfo.h"
#include "game/Game.h"
#include "soldiers/CharacterController.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/AiKit.h"
#include "tests/support/GameTestAccess.h"
#include "world/StaticObject.h"
#include "world/WorldBlock.h"

#include <OgreMatrix4.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

// A squad of the AI kit's game without an AI: soldiers placed in their
// blocks speak through recorders, two squad configurations of four open
// slots, and static objects the tests place.
struct SquadStage {
    SquadStage() {
        for (auto* config : {&first, &second}) {
            config->slots.assign(4, SquadSlot());
            kit.game.getContent().getSquadConfigs().push_back(config);
        }
        team.setGame(&kit.game);
    }
    // The game of the kit owns neither the configurations nor the soldiers.
    ~SquadStage() {
        kit.game.getContent().getSquadConfigs().clear();
        GameTestAccess::characters(kit.game).clear();
    }
    SquadStage(const SquadStage&) = delete;
    SquadStage& operator=(const SquadStage&) = delete;

    // A living soldier of the faction at the ground point, listed in its
    // block and among the game's characters, with squad configuration 0.
    Character* soldier(const Ogre::Vector3& at, int32_t faction = 0) {
        WorldBlock* block = kit.game.getBlockGrid().getBlockAt(at);
        int32_t column = 0;
        int32_t row = 0;
        block->getGridIndex(column, row);
        Person* person = kit.makePerson(column, row);
        person->setFactionId(faction);
        person->setSquadConfigIndex(0);
        Fighter* soldier = kit.makeSoldier(person);
        soldier->setPosition(at);
        block->addCharacter(soldier);
        GameTestAccess::characters(kit.game).push_back(soldier);
        CharacterController* controller = soldier->getController();
        auto& recorder = recorders[soldier];
        recorder.reset(new RecordingCharacterControl(controller->getTarget()));
        controller->setTarget(recorder.get());
        return soldier;
    }
    std::vector<std::string>& requests(const Character* soldier) { return recorders.at(soldier)->requests; }

    // An upright cylinder of the radius standing on the ground point.
    StaticObject* cylinder(const Ogre::Vector3& at, float radius, bool inWorld = true) {
        StaticObject* object = newObject(at, inWorld);
        object->setShapeType(StaticObject::SHAPE_CYLINDER);
        object->setPosition(at);
        object->setRadius(radius);
        object->setHeight(4.0f);
        object->updateCylinder();
        return object;
    }
    // A box 0.5 deep (x) and 6 wide (z) of the height, standing on the
    // ground point.
    StaticObject* box(const Ogre::Vector3& at, float height, bool inWorld = true) {
        StaticObject* object = newObject(at, inWorld);
        object->setShapeType(StaticObject::SHAPE_BOX);
        object->setLocalBox(Ogre::AxisAlignedBox(-0.25f, -0.5f * height, -3.0f, 0.25f, 0.5f * height, 3.0f));
        Ogre::Matrix4 transform;
        transform.makeTrans(at + Ogre::Vector3(0.0f, 0.5f * height, 0.0f));
        object->setTransform(transform, false);
        return object;
    }
    void step(int32_t updates) {
        for (int32_t i = 0; i < updates; ++i)
            team.update(0.1f);
    }

    SquadConfig first;
    SquadConfig second;
    AiKit kit;
    std::map<const Character*, std::unique_ptr<RecordingCharacterControl>> recorders;
    std::vector<std::unique_ptr<StaticObject>> objects;
    TeamInfo team;

private:
    StaticObject* newObject(const Ogre::Vector3& at, bool inWorld) {
        objects.emplace_back(new StaticObject(&kit.game));
        if (inWorld)
            kit.game.getBlockGrid().getBlockAt(at)->addStaticObject(objects.back().get());
        return objects.back().get();
    }
};

}  // namespace TestSupport
