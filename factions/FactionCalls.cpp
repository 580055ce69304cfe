/*
 * Runs the radio calls as a first-in, first-out queue that owns its requests: only the front one
 * advances, and those behind it wait untouched until it is done. The idle time grows only in
 * updates that find the queue empty.
 */
#include "factions/Faction.h"

#include "config/SoldierGroup.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/CallRequest.h"

#include <algorithm>

// The faction's queue of radio calls.

namespace {

template <typename Spec>
bool listsSpecIndex(const std::vector<Spec*>& specs, int32_t index) {
    // Matches the index each spec carries, not its place in the list; null entries are skipped.
    return std::any_of(specs.begin(), specs.end(),
                       [index](const Spec* spec) { return spec && spec->getIndex() == index; });
}

}  // namespace

void Faction::addCallRequest(std::unique_ptr<CallRequest> request) {
    // Restarts even when the request is null and nothing is queued.
    mCallIdleTime = 0.0f;
    if (request)
        mCallRequests.push_back(std::move(request));
}

void Faction::updateCallRequests(float dt) {
    if (mCallRequests.empty()) {
        mCallIdleTime += dt;
        return;
    }
    // Refers to the request itself, not to the vector's slot, so it would survive the vector
    // growing. The erase below destroys the request, so it must not be used after that.
    CallRequest& front = *mCallRequests.front();
    front.update(dt);
    if (front.isDone())
        mCallRequests.erase(mCallRequests.begin());
}

void Faction::clearCallRequests() {
    mCallRequests.clear();
}

int32_t Faction::pickEnabledInstanceKey(int32_t instanceClass, const std::vector<int32_t>& keys) const {
    const SoldierGroup* group = getSoldierGroup(0);
    int32_t picked = -1;
    // With candidates 3, 7, 9 and only 3 and 7 listed, the result is 7.
    for (int32_t key : keys) {
        bool enabled = false;
        switch (instanceClass) {
        case 0:
            enabled = listsSpecIndex(group->getProjectiles(), key);
            break;
        case 3:
            enabled = listsSpecIndex(group->getWeapons(), key);
            break;
        case 4:
            enabled = listsSpecIndex(group->getCarryItems(), key);
            break;
        case 5:
            enabled = listsSpecIndex(group->getVehicles(), key);
            break;
        default:
            break;
        }
        // The last enabled candidate wins.
        if (enabled)
            picked = key;
    }
    return picked;
}
