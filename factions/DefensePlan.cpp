/*
 * Keeps the books for moving squads between blocks. A move takes the squad's size from one balance
 * and adds it to another, so the balances of the plan keep their sum. The blocks picked by
 * findPlanExtremes are the natural ends of such a move.
 */
#include "factions/DefensePlan.h"

#include "soldiers/Person.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

#include <algorithm>

bool PersonOrder::operator()(const Person* a, const Person* b) const {
    // The address only separates two persons sharing an id. Both pointers are read, so neither may
    // be null.
    if (a->getId() != b->getId())
        return a->getId() < b->getId();
    return a < b;
}

void BlockAssignment::sumSquads(TeamSizes& teamSizes, int32_t& total, int32_t& near, int32_t& wanted) const {
    total = 0;
    near = 0;
    for (const SquadEntry& squad : squads) {
        const int32_t size = teamSizes[squad.leader];
        total += size;
        if (squad.distance < SQUAD_NEAR_DISTANCE)
            near += size;
    }
    // The inverse of balance = total - wanted: 5 soldiers with a balance of -3 give 8 wanted.
    wanted = total - balance;
}

void BlockAssignment::sortSquadsByDistance() {
    std::stable_sort(squads.begin(), squads.end(),
                     [](const SquadEntry& a, const SquadEntry& b) { return a.distance > b.distance; });
}

void moveDefenseSquad(const ObjectRegistry& registry, WorldBlock* from, WorldBlock* to, Person* leader, int32_t& index,
                      int32_t size, DefensePlan& plan) {
    Person* person = registry.getValidPerson(leader);
    if (person)
        person->orderMove(to->getRandomOpenPosition(), 1);
    // This reference survives plan[to] adding a block, since std::map never moves its elements.
    BlockAssignment& source = plan[from];
    source.balance -= size;
    source.squads.erase(source.squads.begin() + index);
    --index;
    BlockAssignment& target = plan[to];
    target.balance += size;
    // Measured from where the leader stands now, not from the block it was counted at. Without a
    // valid leader the distance is 0, which sumSquads counts as near.
    const WorldBlock* current = person ? person->getWorldBlock() : nullptr;
    const float distance = current ? current->getCenter().distance(to->getCenter()) : 0.0f;
    target.squads.push_back({leader, distance});
}

void findPlanExtremes(const DefensePlan& plan, WorldBlock*& deficit, WorldBlock*& surplus) {
    deficit = nullptr;
    surplus = nullptr;
    int32_t lowest = 0;
    int32_t highest = 0;
    for (const auto& entry : plan) {
        const int32_t balance = entry.second.balance;
        if (balance < lowest) {
            lowest = balance;
            deficit = entry.first;
        }
        if (balance > highest) {
            highest = balance;
            surplus = entry.first;
        }
    }
}
