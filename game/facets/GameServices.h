#pragma once

#include "game/facets/BattleFacet.h"
#include "game/facets/CommandRunner.h"
#include "game/facets/LifecycleFacet.h"
#include "game/facets/MapBuilderFacet.h"
#include "game/facets/MatchFacet.h"
#include "game/facets/PresentationFacet.h"
#include "game/facets/StatsFacet.h"
#include "game/facets/UsersFacet.h"

class BlockGrid;
class ContentTables;
class ObjectRegistry;

// The game as the code below it sees it: every facet together, and the parts
// that own the battle's state. The game implements the facets and owns the
// parts; the battle, the network and the metagame hold this, or the one
// facet or part they use.
class GameServices : public PresentationFacet,
                     public UsersFacet,
                     public MatchFacet,
                     public BattleFacet,
                     public StatsFacet,
                     public MapBuilderFacet,
                     public LifecycleFacet,
                     public CommandRunner {
public:
    BlockGrid& getBlockGrid() const { return *mBlockGrid; }
    ObjectRegistry& getRegistry() const { return *mRegistry; }
    ContentTables& getContent() const { return *mContent; }

protected:
    ~GameServices() = default;
    // The owner sets them once, before anything asks for them.
    void setParts(BlockGrid* grid, ObjectRegistry* registry, ContentTables* content) {
        mBlockGrid = grid;
        mRegistry = registry;
        mContent = content;
    }

private:
    BlockGrid* mBlockGrid = nullptr;
    ObjectRegistry* mRegistry = nullptr;
    ContentTables* mContent = nullptr;
};
