#pragma once

#include "game/facets/BattleFacet.h"
#include "game/facets/BlocksFacet.h"
#include "game/facets/CommandRunner.h"
#include "game/facets/ContentFacet.h"
#include "game/facets/LifecycleFacet.h"
#include "game/facets/MapBuilderFacet.h"
#include "game/facets/MatchFacet.h"
#include "game/facets/PresentationFacet.h"
#include "game/facets/RegistryFacet.h"
#include "game/facets/StatsFacet.h"
#include "game/facets/UsersFacet.h"

// The game as the code below it sees it: every facet together. The game
// implements them; the battle, the network and the metagame hold this, or
// the one facet they use.
class GameServices : public RegistryFacet,
                     public BlocksFacet,
                     public ContentFacet,
                     public PresentationFacet,
                     public UsersFacet,
                     public MatchFacet,
                     public BattleFacet,
                     public StatsFacet,
                     public MapBuilderFacet,
                     public LifecycleFacet,
                     public CommandRunner {
protected:
    ~GameServices() = default;
};
