/*
 * Reads a command that names a hitbox and an instance, looks the hitbox up in the world blocks and
 * hands the instance to it. Both handlers parse into the same HitboxCheck, so an add and a remove
 * with equal attributes arrive at the same hitbox, type number and instance id. Nothing is kept
 * here between commands.
 */
#include "metagame/MetaGameCommandHandler.h"

#include "core/XmlUtil.h"
#include "world/Hitbox.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <tinyxml.h>

// The metagame's add_hitbox_check and remove_hitbox_check: which soldiers and
// vehicles the map's hitboxes report.

namespace {

struct HitboxCheck {
    std::string id;
    std::string instanceType;
    // Starts at -1, which isComplete() rejects; 0 is the lowest id accepted.
    int32_t instanceId = -1;

    explicit HitboxCheck(const TiXmlElement& command) {
        id = getAttribute(&command, "id");
        instanceType = getAttribute(&command, "instance_type");
        readIntAttribute(&command, "instance_id", instanceId);
    }
    // Without the test for an empty type, a command lacking one would pass as a character, since
    // typeNumber() takes every word but one for that.
    bool isComplete() const { return !instanceType.empty() && instanceId >= 0; }
    // Only the exact word names a vehicle; any other text a character.
    int32_t typeNumber() const {
        return instanceType == "vehicle" ? Hitbox::INSTANCE_VEHICLE : Hitbox::INSTANCE_CHARACTER;
    }
};

// The first block's hitbox of that id, in grid-list order.
Hitbox* findBlockHitbox(const BlockGrid& grid, const std::string& id) {
    // Empty grid slots are skipped, and a second block with the same id is not reached.
    for (WorldBlock* block : grid.getWorldBlocks()) {
        if (Hitbox* hitbox = block ? block->findHitbox(id) : nullptr)
            return hitbox;
    }
    return nullptr;
}

}  // namespace

void MetaGameCommandHandler::handleAddHitboxCheck(const TiXmlElement& command) {
    const HitboxCheck check(command);
    logCommand("command = add_hitbox_check");
    logCommand("  id " + check.id);
    logCommand("  instance_type " + check.instanceType);
    logCommand("  instance_id " + std::to_string(check.instanceId));
    if (check.isComplete()) {
        if (Hitbox* hitbox = findBlockHitbox(blockGrid(), check.id)) {
            hitbox->track(check.typeNumber(), check.instanceId);
            return;
        }
    }
    // Reached both by an incomplete command and by an id no block knows; success has returned
    // above.
    logCommand("failed");
}

void MetaGameCommandHandler::handleRemoveHitboxCheck(const TiXmlElement& command) {
    const HitboxCheck check(command);
    if (check.isComplete()) {
        if (Hitbox* hitbox = findBlockHitbox(blockGrid(), check.id))
            hitbox->untrack(check.typeNumber(), check.instanceId);
    }
    logCommand("command = remove_hitbox_check");
    logCommand("  id " + check.id);
    logCommand("  instance_type " + check.instanceType);
    logCommand("  instance_id " + std::to_string(check.instanceId));
}
