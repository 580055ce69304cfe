#include "metagame/CharacterElement.h"

#include "game/Game.h"
#include "soldiers/Person.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"

VirtualCharacter* findVirtualCharacterByPersonId(const Game& game, int32_t characterId) {
    const size_t blockCount = game.getWorldBlocks().size();
    for (size_t index = 0; index < blockCount; ++index) {
        const WorldBlock* block = game.getBlockByIndex(int32_t(index));
        if (!block)
            continue;
        for (VirtualCharacter* character : block->getVirtualCharacters()) {
            const Person* person = character ? character->getPerson() : nullptr;
            if (person && person->getId() == characterId)
                return character;
        }
    }
    return nullptr;
}
