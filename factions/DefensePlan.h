#pragma once

#include "factions/CommanderAi.h"

#include <cstdint>
#include <map>
#include <vector>

class ObjectRegistry;
class Person;
class WorldBlock;

// A squad counted at a block: its leader and how far the block it stands in
// lies from the block it is counted at (0 on the spot).
struct SquadEntry {
    Person* leader = nullptr;
    float distance = 0.0f;
};

// Squads beyond a block's centre by this much are on their way.
constexpr float SQUAD_NEAR_DISTANCE = 10.0f;

// Orders persons by id, so a seeded run repeats.
struct PersonOrder {
    bool operator()(const Person* a, const Person* b) const;
};

// The team size of each leader counted in this update; a leader looked up
// that was not counted has 0.
struct TeamSizes : public std::map<Person*, int32_t, PersonOrder> {};

// One block of the defense plan: soldiers placed there minus soldiers
// wanted (negative: a deficit), and the squads counted there.
struct BlockAssignment {
    int32_t balance = 0;
    std::vector<SquadEntry> squads;

    // All squads, those on the spot, and the soldiers the plan wanted here.
    void sumSquads(TeamSizes& teamSizes, int32_t& total, int32_t& near, int32_t& wanted) const;
    // Farthest first; equal distances keep their order.
    void sortSquadsByDistance();
};

// Looking a block up adds it with balance 0 and no squads.
struct DefensePlan : public std::map<WorldBlock*, BlockAssignment, BlockOrder> {};

// Sends the squad at index of from's list to the block with a defense move
// and books it there; index steps back so a walk of from's list goes on with
// the entry that took its place.
void moveDefenseSquad(const ObjectRegistry& registry, WorldBlock* from, WorldBlock* to, Person* leader, int32_t& index,
                      int32_t size, DefensePlan& plan);
// The block with the largest deficit and the one with the largest surplus,
// the first in key order on ties; none where no balance has that sign.
void findPlanExtremes(const DefensePlan& plan, WorldBlock*& deficit, WorldBlock*& surplus);
