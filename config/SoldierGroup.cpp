#include "config/SoldierGroup.h"

#include "app/Packages.h"
#include "config/CharacterSpec.h"
#include "core/FileUtil.h"
#include "core/Log.h"
#include "game/Game.h"

SoldierGroup::SoldierGroup(int32_t id, const std::string& name) : mId(id), mName(name) {}

SoldierGroup::~SoldierGroup() = default;

void SoldierGroup::setCharacterSpec(CharacterSpec* spec) {
    mCharacterSpec.reset(spec);
}

namespace {

// Every line counts, empty ones included: the lists are drawn from as they
// are.
void loadNameList(const std::string& file, std::vector<std::string>& list) {
    const std::string path = findResourcePath(file, Game::getSessionResourceGroup());
    log("loading names in " + path + ", " + file);
    readLines(path, list, true);
}

}  // namespace

void SoldierGroup::loadNames(Game*, const std::string& firstFile, const std::string& lastFile) {
    mFirstNames.clear();
    mLastNames.clear();
    loadNameList(firstFile, mFirstNames);
    loadNameList(lastFile, mLastNames);
}
