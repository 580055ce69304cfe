#pragma once

#include "app/Application.h"
#include "app/UserInitData.h"
#include "core/Log.h"
#include "game/Game.h"
#include "items/Vehicle.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingConsole.h"
#include "tests/support/ScriptedMetaGame.h"
#include "tests/support/SoldierKit.h"
#include "tests/support/VehicleKit.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"

#include <memory>
#include <string>

namespace TestSupport {

// A small battle on flat ground (30 by 30 blocks of 20 units) whose game
// reaches a scripted metagame link and a recording console: soldiers in full
// simulation and virtual ones, users' machines and vehicles, as metagame
// events, queries and hitboxes see them. Verbose logging is switched off
// again at the end.
struct MetaGameBattle {
    MetaGameBattle() {
        auto recording = std::make_unique<RecordingConsole>();
        console = recording.get();
        application.setConsole(std::move(recording));
        link.setApplication(&application);
        link.setGame(&kit.game);
    }
    ~MetaGameBattle() {
        link.setGame(nullptr);
        kit.releaseListed();
        setVerbose(false);
    }
    MetaGameBattle(const MetaGameBattle&) = delete;
    MetaGameBattle& operator=(const MetaGameBattle&) = delete;

    // A soldier in full simulation in the block of the position.
    Fighter* soldierAt(const Ogre::Vector3& position, int32_t faction = 0) {
        return kit.placeSoldier(position, faction);
    }
    // A soldier the block of the position simulates virtually (the block
    // owns it).
    VirtualCharacter* virtualAt(const Ogre::Vector3& position, int32_t faction = 0) {
        WorldBlock* block = kit.game.getBlockGrid().getBlockAt(position);
        int32_t column = 0;
        int32_t row = 0;
        block->getGridIndex(column, row);
        Person* person = kit.makePerson(column, row);
        person->setFactionId(faction);
        VirtualCharacter* character = new VirtualCharacter();
        character->bind(&kit.game.getBlockGrid(), &kit.game);
        character->setPerson(person);
        character->setPosition(position);
        block->addVirtualCharacter(character);
        return character;
    }
    // A vehicle of the kit's definition in the game's list.
    Vehicle& vehicleAt(const Ogre::Vector3& position, int32_t owner = -1) {
        if (vehicleKit.specs.empty())
            vehicleKit.define();
        Vehicle& vehicle = vehicleKit.spawn(&kit.game, *vehicleKit.specs.front(), position, owner);
        GameTestAccess::vehicles(kit.game).push_back(&vehicle);
        return vehicle;
    }
    // Machine ids up to the one given; that one an active user of the name
    // playing the soldier (none: without one).
    void addUser(int32_t machineId, const std::string& name, Fighter* soldier = nullptr) {
        GameTestAccess::addMachines(kit.game, machineId + 1);
        UserInitData& user = GameTestAccess::userInitData(kit.game)[size_t(machineId)];
        user.setActive(true);
        user.name = name;
        GameTestAccess::userCharacters(kit.game)[size_t(machineId)] = soldier;
        if (soldier)
            soldier->setPlayerId(machineId);
    }

    LogCapture capture;
    Application application;
    RecordingConsole* console = nullptr;
    ScriptedMetaGame* ownedLink = new ScriptedMetaGame();
    bool linked = (application.setMetaGameInterface(std::unique_ptr<MetaGameInterface>(ownedLink)), true);
    ScriptedMetaGame& link = *ownedLink;
    SoldierKit kit{600.0f, &application};
    VehicleKit vehicleKit;
};

}  // namespace TestSupport
