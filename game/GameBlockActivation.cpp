/*
 * Decides which world blocks are active and which are shown as soldiers move over the grid. Both
 * methods mark neighbourhoods in arrays that run parallel to the grid's block list, then switch
 * blocks by comparing marks. One works from the blocks' current state, the other from the
 * difference between two centres.
 */
#include "game/Game.h"

#include "core/Log.h"
#include "soldiers/Character.h"
#include "world/WorldBlock.h"
#include "world/BlockGrid.h"

#include <vector>

namespace {

// Marks the blocks within two grid steps of the block.
void markNeighbourhood(const Game& game, const WorldBlock* centre, std::vector<char>& marks) {
    int32_t column = 0, row = 0, firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
    centre->getGridIndex(column, row);
    game.getBlockGrid().getWideBlockRange(column, row, firstColumn, firstRow, lastColumn, lastRow, 1);
    for (int32_t r = firstRow; r <= lastRow; ++r) {
        for (int32_t c = firstColumn; c <= lastColumn; ++c) {
            const int32_t index = game.getBlockGrid().getBlockIndexOf(c, r);
            // The index must follow the order of getWorldBlocks, since the callers use the marks
            // by position in that list.
            if (index >= 0 && size_t(index) < marks.size())
                marks[size_t(index)] = 1;
        }
    }
}

}  // namespace

void Game::activateBlocksAround(WorldBlock* block, Person* person) {
    if (noSimulation) {
        for (WorldBlock* each : blockGrid->getWorldBlocks()) {
            each->activate(person);
            each->show();
        }
        // Showing everything is the presentation's, which the server lacks.
        return;
    }
    // Recomputed only when a user's soldier changes block, not per frame.
    std::vector<char> keep(blockGrid->getWorldBlocks().size(), 0);
    // Kept apart from keep because the surroundings of every user must stay active, while only
    // those of one centre are shown.
    std::vector<char> shown(blockGrid->getWorldBlocks().size(), 0);
    for (Character* user : userCharacters) {
        if (user && user->getWorldBlock())
            markNeighbourhood(*this, user->getWorldBlock(), keep);
    }
    const Character* player = getPlayerCharacter();
    // The local player's block decides what is visible; the given block stands in when there is no
    // such player or he is in no block.
    WorldBlock* centre = player && player->getWorldBlock() ? player->getWorldBlock() : block;
    if (centre)
        markNeighbourhood(*this, centre, shown);
    if (block)
        markNeighbourhood(*this, block, keep);

    for (size_t i = 0; i < blockGrid->getWorldBlocks().size(); ++i) {
        WorldBlock* each = blockGrid->getWorldBlocks()[i];
        if (!each->isActive())
            continue;
        if (!keep[i]) {
            each->deactivate();
        } else {
            // Soldiers that wandered in since are materialised.
            each->materializeAll(person);
            // Clearing the mark leaves only inactive blocks marked, so the next loop does not
            // activate a running block again.
            keep[i] = 0;
        }
    }
    for (size_t i = 0; i < blockGrid->getWorldBlocks().size(); ++i) {
        if (keep[i])
            blockGrid->getWorldBlocks()[i]->activate(person);
    }
    for (size_t i = 0; i < blockGrid->getWorldBlocks().size(); ++i) {
        if (shown[i])
            blockGrid->getWorldBlocks()[i]->show();
        else
            blockGrid->getWorldBlocks()[i]->hide(false);
    }
}

// Touches only the blocks in which the two neighbourhoods differ, so the overlap runs on
// undisturbed. Without an old centre, the whole new neighbourhood is activated.
void Game::moveActiveArea(WorldBlock* newCentre, WorldBlock* oldCentre) {
    std::vector<char> previous(blockGrid->getWorldBlocks().size(), 0);
    if (oldCentre)
        markNeighbourhood(*this, oldCentre, previous);
    if (!newCentre) {
        log("CHECK: activating blocks, bad center block");
        fatalError();
    }
    std::vector<char> next(blockGrid->getWorldBlocks().size(), 0);
    markNeighbourhood(*this, newCentre, next);
    for (size_t i = 0; i < blockGrid->getWorldBlocks().size(); ++i) {
        // Blocks left behind are deactivated before new ones are activated, so the two sets are
        // not active together.
        if (previous[i] && !next[i])
            blockGrid->getWorldBlocks()[i]->deactivate();
    }
    for (size_t i = 0; i < blockGrid->getWorldBlocks().size(); ++i) {
        if (next[i] && !previous[i])
            blockGrid->getWorldBlocks()[i]->activate(nullptr);
    }
}
