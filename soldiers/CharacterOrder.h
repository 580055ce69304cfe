#pragma once

class Character;

// Orders soldiers by when they were made, so that a walk over a table keyed
// by soldier repeats in a seeded run (addresses differ from run to run).
struct CharacterOrder {
    bool operator()(const Character* a, const Character* b) const;
};
