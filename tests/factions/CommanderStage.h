#pragma once

#include "ai/AiSystem.h"
#include "app/MatchSettings.h"
#include "definitions/VehicleSpec.h"
#include "factions/CommanderAi.h"
#include "factions/CommanderSettings.h"
#include "factions/Faction.h"
#include "factions/FactionController.h"
#include "factions/GovernArea.h"
#include "factions/TeamInfo.h"
#include "game/Game.h"
#include "items/Vehicle.h"
#include "soldiers/Fighter.h"
#include "soldiers/Person.h"
#include "tests/support/AiKit.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VehicleKit.h"
#include "world/ObjectRegistry.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"

#include <vector>

namespace TestSupport {

// The AI kit's two factions, each with its commander, on the kit's grid of
// 30 by 30 blocks 10 units wide. Bases and soldiers are added by the tests.
struct CommanderStage {
    CommanderStage() {
        for (int32_t index : {0, 1}) {
            Faction* faction = kit.game.getRegistry().getFaction(index);
            // The kit's factions were never initialised: no controller.
            FactionController& controller = controllers[index];
            controller.bind(&kit.game.getBlockGrid(), faction);
            controller.setApplying(true);
            controller.setRecording(false);
            kit.aiSystem.addCommanderAi(&controller, faction);
        }
    }
    ~CommanderStage() {
        GameTestAccess::vehicles(kit.game).clear();
        GameTestAccess::teamInfos(kit.game).clear();
        for (TeamInfo* team : teams)
            delete team;
    }
    CommanderAi& commander(int32_t index = 0) { return *kit.aiSystem.getCommanderAi(index); }
    Faction& faction(int32_t index = 0) { return *kit.game.getRegistry().getFaction(index); }
    CommanderSettings& settings(int32_t index = 0) { return faction(index).getCommanderSettings(); }
    WorldBlock* block(int32_t column, int32_t row) { return kit.game.getBlockGrid().getBlock(column, row); }
    static Ogre::Vector3 middle(int32_t column, int32_t row) {
        return Ogre::Vector3(10.0f * float(column) + 5.0f, 0.0f, 10.0f * float(row) + 5.0f);
    }
    GovernArea* base(int32_t column, int32_t row, int32_t owner) {
        GovernArea* area =
            kit.game.createBase(middle(column, row), Ogre::Vector3(6.0f, 0.0f, 6.0f), "base", "base", -1, true);
        area->setOwnerId(owner);
        return area;
    }
    // After the bases are placed: every block goes to its nearest base.
    void divide() {
        kit.game.assignBlocksToBases();
        kit.game.updateBorders();
    }
    // Each faction may field the capacity (no vehicles adding to it).
    void setCapacity(int32_t capacity) {
        MatchSettings& match = kit.game.getMatchSettings();
        match.factions.resize(2);
        match.soldier_capacity_model = false;
        match.max_soldiers = 2 * capacity;
    }
    // Living persons of faction 0 without a soldier.
    void addLiving(int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            kit.makePerson();
    }
    // A soldier of the faction in the middle of the block that leads a squad.
    Fighter* leader(int32_t column, int32_t row, int32_t factionIndex = 0) {
        Fighter* soldier = soldierAt(column, row, factionIndex);
        TeamInfo* team = new TeamInfo();
        team->setGame(&kit.game);
        team->setLeader(soldier);
        teams.push_back(team);
        GameTestAccess::teamInfos(kit.game)[soldier] = team;
        return soldier;
    }
    // A leader in the block (made active) whose squad counts size soldiers.
    Person* squad(int32_t column, int32_t row, int32_t size, int32_t factionIndex = 0) {
        GameTestAccess::activateBlock(*block(column, row));
        Fighter* head = leader(column, row, factionIndex);
        TeamInfo* team = GameTestAccess::teamInfos(kit.game)[head];
        for (int32_t i = 1; i < size; ++i)
            team->join(soldierAt(column, row, factionIndex));
        return head->getPerson();
    }
    Fighter* soldierAt(int32_t column, int32_t row, int32_t factionIndex) {
        Person* person = kit.makePerson(column, row);
        person->setFactionId(factionIndex);
        Fighter* soldier = kit.makeSoldier(person);
        soldier->setPosition(middle(column, row));
        block(column, row)->addCharacter(soldier);
        GameTestAccess::characters(kit.game).push_back(soldier);
        return soldier;
    }
    // A virtual soldier of the faction in the middle of the (inactive)
    // block; the block owns it. A leader is listed as one.
    VirtualCharacter* virtualSoldier(int32_t column, int32_t row, int32_t factionIndex = 0, bool leads = false) {
        Person* person = kit.makePerson(column, row);
        person->setFactionId(factionIndex);
        VirtualCharacter* character = new VirtualCharacter();
        character->bind(&kit.game.getBlockGrid(), &kit.game);
        character->setPerson(person);
        character->setPosition(middle(column, row));
        block(column, row)->addVirtualCharacter(character);
        if (leads)
            block(column, row)->addVirtualLeader(character);
        return character;
    }
    // A vehicle of the faction that needs the protectors, with a driver seat.
    Vehicle& vehicle(int32_t column, int32_t row, int32_t owner, int32_t protectors = 2) {
        VehicleSpec& spec = vehicles.define();
        spec.protectors = protectors;
        Vehicle& made = vehicles.spawn(&kit.game, spec, middle(column, row), owner);
        GameTestAccess::vehicles(kit.game).push_back(&made);
        return made;
    }
    // The block an order leads to.
    WorldBlock* orderBlock(const Person* person) {
        return kit.game.getBlockGrid().getBlockAt(person->getOrderTarget());
    }

    LogCapture capture;
    AiKit kit;
    FactionController controllers[2];
    VehicleKit vehicles;
    std::vector<TeamInfo*> teams;
};

}  // namespace TestSupport
