/*
 * Fills an XML element with what the metagame is told about one soldier. The registry is asked
 * first, and the slower walk through the world blocks runs only when it has no match. Whichever
 * source answers also supplies the person, whose item slots are written last. The two sources do
 * not give the same attributes: block and leader are written only for a character from the
 * registry.
 */
#include "metagame/CharacterElement.h"

#include "metagame/ViewText.h"
#include "soldiers/Character.h"
#include "soldiers/Person.h"
#include "world/BlockCoordinates.h"
#include "world/ObjectRegistry.h"
#include "world/VirtualCharacter.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <tinyxml.h>

void writeCharacterElement(TiXmlElement& element, const ObjectRegistry& registry, const BlockGrid& grid,
                           int32_t characterId, bool includeEquipment) {
    const Person* person = nullptr;
    if (Character* character = registry.findCharacterByPersonId(characterId)) {
        // The person may be null here: the name is then empty, rp is 0 and no equipment follows.
        person = character->getPerson();
        element.SetAttribute("id", character->getPersonId());
        element.SetAttribute("name", person ? person->getName().c_str() : "");
        element.SetAttribute("position", metaVectorText(character->getPosition()).c_str());
        element.SetAttribute("block", formatBlockCoordinates(character->getWorldBlock()).c_str());
        element.SetAttribute("dead", character->isDead() ? 1 : 0);
        element.SetAttribute("wounded", character->isWounded() ? 1 : 0);
        element.SetAttribute("faction_id", character->getFactionId());
        element.SetAttribute("xp", metaRealText(character->getAuthority()).c_str());
        element.SetAttribute("rp", metaRealText(person ? person->getJobPoints() : 0.0f).c_str());
        element.SetAttribute("leader", registry.hasTeamInfo(character) ? 1 : 0);
        element.SetAttribute("player_id", character->getPlayerId());
    } else if (const VirtualCharacter* virtualCharacter = findVirtualCharacterByPersonId(grid, characterId)) {
        person = virtualCharacter->getPerson();
        // No null test is needed, because the lookup returns only characters that have a person.
        element.SetAttribute("id", person->getId());
        element.SetAttribute("name", person->getName().c_str());
        element.SetAttribute("position", metaVectorText(virtualCharacter->getPosition()).c_str());
        element.SetAttribute("dead", person->isDead() ? 1 : 0);
        element.SetAttribute("wounded", 0);
        element.SetAttribute("faction_id", person->getFactionId());
        element.SetAttribute("xp", metaRealText(person->getAuthority()).c_str());
        element.SetAttribute("rp", metaRealText(person->getJobPoints()).c_str());
        element.SetAttribute("player_id", -1);
    } else {
        element.SetAttribute("id", -1);
        // Returning here leaves id -1 as the only attribute written, which is how a reader tells
        // that nobody was found.
        return;
    }
    if (includeEquipment && person)
        person->writeItemSlotElements(&element);
}

// Costs a pass over the virtual characters of the blocks up to the match, or of all blocks when
// there is none.
VirtualCharacter* findVirtualCharacterByPersonId(const BlockGrid& grid, int32_t characterId) {
    const int32_t blockCount = int32_t(grid.getWorldBlocks().size());
    for (int32_t index = 0; index < blockCount; ++index) {
        const WorldBlock* block = grid.getBlockByIndex(index);
        if (!block)
            continue;
        for (VirtualCharacter* character : block->getVirtualCharacters()) {
            // The writer above relies on this person test.
            if (character && character->getPerson() && character->getPerson()->getId() == characterId)
                return character;
        }
    }
    return nullptr;
}
