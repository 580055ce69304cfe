#include "bench/support/DemoBattle.h"

#include "app/Application.h"
#include "config/SoldierGroup.h"
#include "factions/Faction.h"
#include "game/Game.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "tests/support/EngineRoot.h"
#include "tests/support/GameTestAccess.h"
#include "tests/support/ResourceGroup.h"
#include "world/WorldBlock.h"

#include <cmath>
#include <filesystem>

namespace BenchSupport {

DemoBattle::DemoBattle(const std::string& logName) {
    mLogs.createLog(logName, true, false, true);
    std::filesystem::create_directory_symlink(std::string(ZKT_SOURCE_DIR) + "/media", mFolder.file("media"));
    mRoot.reset(new TestSupport::EngineRoot(true));
    mGeneral.reset(new TestSupport::ResourceGroup("General", {"media"}));
    mApp.reset(new Application());
    mGame.reset(new Game(mApp.get()));
    mGame->setMapResourceLocation("media/packages/vanilla/maps/crossing");
    mGame->preInit();
    mApp->prepareModeChange(mGame.get(), nullptr);
}

DemoBattle::~DemoBattle() {
    mGame->uninit();
}

std::vector<Character*> DemoBattle::addSoldiers(int32_t count, const Ogre::Vector3& firstSpot, float spacing) {
    Game& game = *mGame;
    Faction* faction = game.getFaction(0);
    const SoldierGroup* group = nullptr;
    for (const auto& entry : faction->getSoldierGroups())
        if (!group && !entry.second->getModels().empty())
            group = entry.second.get();
    const int32_t side = int32_t(std::ceil(std::sqrt(float(count))));
    std::vector<Character*> soldiers;
    for (int32_t i = 0; i < count; ++i) {
        Character* soldier = game.createCharacter(group->getModels()[0].name, 0, group->getId(), faction->getColour());
        Person* person = game.createPerson();
        person->setFactionId(0);
        person->setSoldierGroup(group->getId());
        soldier->setPerson(person);
        GameTestAccess::characters(game).push_back(soldier);

        Ogre::Vector3 spot = firstSpot + Ogre::Vector3(spacing * float(i % side), 0.0f, spacing * float(i / side));
        spot.y = game.getGroundHeightWithObject(spot, nullptr, nullptr);
        WorldBlock* block = game.getBlockAt(spot);
        block->addCharacter(soldier);
        person->setWorldBlock(block);
        GameTestAccess::activateBlock(*block);
        soldier->setPosition(spot);
        soldiers.push_back(soldier);
    }
    return soldiers;
}

}  // namespace BenchSupport
