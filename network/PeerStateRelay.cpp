#include "network/PeerStateRelay.h"

#include "network/ObjectReferences.h"
#include "soldiers/Character.h"
#include "soldiers/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Network {

namespace {

const size_t FIRST_TABLE_SIZE = 512;
// A budget holds some ten to thirty entries a frame.
const size_t ORDERED_AT_ONCE = 32;
// The seconds a receiver's demand is taken over.
const double DEMAND_SECONDS = 1.0;

bool byAddress(const Character* a, const Character* b) { return std::less<const Character*>()(a, b); }

}  // namespace

void PeerStateRelay::startFrame(double frameNow, double stallSeconds) {
    // What the players sent during a stall is read over the steps after
    // it: the budget it refilled is kept for as long as the stall lasted.
    frameSeconds = std::max(0.0, frameNow - now);
    stall = std::max(stallSeconds, stall - frameSeconds);
    now = frameNow;
    const double equalShare =
        std::min(BYTES_PER_SECOND, TOTAL_BYTES_PER_SECOND / double(std::max<size_t>(demands.size(), 1)));
    rate = sharedRate(equalShare);
    demands.clear();
    burst = BURST_BYTES * equalShare / BYTES_PER_SECOND + rate * stall;
    encoded.reset();
    entries.clear();
    if (table.empty())
        table.assign(FIRST_TABLE_SIZE, 0);
    else
        std::fill(table.begin(), table.end(), 0);
}

double PeerStateRelay::sharedRate(double equalShare) {
    if (equalShare >= BYTES_PER_SECOND)
        return BYTES_PER_SECOND;
    // The least demands are met whole; the rest share what is left equally.
    std::sort(demands.begin(), demands.end());
    double left = TOTAL_BYTES_PER_SECOND;
    for (size_t i = 0; i < demands.size(); ++i) {
        const double share = left / double(demands.size() - i);
        if (demands[i] >= share)
            return std::min(share, BYTES_PER_SECOND);
        left -= demands[i];
    }
    return BYTES_PER_SECOND;
}

size_t PeerStateRelay::tableSlot(const Character* character) const {
    // Objects sit some words apart: the product's high bits mix them.
    const uint64_t mixed = uint64_t(reinterpret_cast<uintptr_t>(character)) * 0x9E3779B97F4A7C15ull;
    return size_t(mixed >> 32) & (table.size() - 1);
}

void PeerStateRelay::growTable() {
    table.assign(table.size() * 2, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t at = tableSlot(entries[i].character);
        while (table[at] != 0)
            at = (at + 1) & (table.size() - 1);
        table[at] = uint32_t(i + 1);
    }
}

uint32_t PeerStateRelay::entryOf(const Character* character) {
    size_t at = tableSlot(character);
    for (; table[at] != 0; at = (at + 1) & (table.size() - 1)) {
        if (entries[table[at] - 1].character == character)
            return table[at] - 1;
    }
    CharacterController* controller = character->getController();
    const std::string requests = controller->getRecordStream().str();
    const size_t offset = encoded.bytes().size();
    writeCharacterRef(encoded, character);
    writeUInt8(encoded, controller->getInputSequence());
    writeString(encoded, requests, true);
    entries.push_back(Entry{character, uint32_t(offset), uint32_t(encoded.bytes().size() - offset), !requests.empty()});
    table[at] = uint32_t(entries.size());
    // Half full at most, so that a look-up ends soon.
    if (2 * entries.size() > table.size())
        growTable();
    return uint32_t(entries.size() - 1);
}

void PeerStateRelay::writeCharacters(std::ostream& out, size_t receiverIndex, const Character& user,
                                     const std::vector<Character*>& near) {
    if (receivers.size() <= receiverIndex)
        receivers.resize(receiverIndex + 1);
    Receiver& receiver = receivers[receiverIndex];
    receiver.budget.refill(now, burst, rate);
    candidates.clear();
    order.clear();
    double wanted = 0.0;
    for (const Character* character : near) {
        const uint32_t entry = entryOf(character);
        // A player's soldier but the receiver's own: his controls are what
        // a peer made the server relay.
        const bool budgeted = character != &user && character->getPlayerId() >= 1;
        if (budgeted) {
            order.push_back(uint32_t(candidates.size()));
            wanted += double(entries[entry].length);
        }
        candidates.push_back(Candidate{entry, 0, 0.0f, !budgeted});
    }
    if (frameSeconds > 0.0) {
        const double weight = std::min(1.0, frameSeconds / DEMAND_SECONDS);
        receiver.demand += (wanted / frameSeconds - receiver.demand) * weight;
    }
    demands.push_back(receiver.demand);
    if (receiver.budget.has(wanted)) {
        receiver.budget.spend(wanted);
        receiver.waiting.clear();
        for (uint32_t index : order)
            candidates[index].chosen = true;
    } else {
        choose(receiver, user);
    }
    int32_t count = 0;
    for (const Candidate& candidate : candidates)
        count += candidate.chosen ? 1 : 0;
    writeInt32(out, count);
    writeVector3(out, user.getPosition());
    const std::string& bytes = encoded.bytes();
    for (const Candidate& candidate : candidates) {
        if (candidate.chosen)
            out.write(bytes.data() + entries[candidate.entry].offset, std::streamsize(entries[candidate.entry].length));
    }
}

void PeerStateRelay::choose(Receiver& receiver, const Character& user) {
    const Ogre::Vector3 at = user.getPosition();
    for (uint32_t index : order) {
        Candidate& candidate = candidates[index];
        const Character* character = entries[candidate.entry].character;
        auto found = std::lower_bound(
            receiver.waiting.begin(), receiver.waiting.end(), character,
            [](const Waiting& waiting, const Character* key) { return byAddress(waiting.character, key); });
        candidate.waited = found != receiver.waiting.end() && found->character == character ? found->frames : 0;
        const float distance = at.squaredDistance(character->getPosition());
        // A position gone wrong sorts last, and keeps the order sound.
        candidate.distance = std::isfinite(distance) ? distance : std::numeric_limits<float>::max();
    }
    // Frames with requests first (an empty one tells a client nothing), the
    // longest left out, then the nearest.
    auto goesFirst = [this](uint32_t a, uint32_t b) {
        const Candidate& first = candidates[a];
        const Candidate& second = candidates[b];
        const bool firstBusy = entries[first.entry].busy;
        const bool secondBusy = entries[second.entry].busy;
        if (firstBusy != secondBusy)
            return firstBusy;
        if (first.waited != second.waited)
            return first.waited > second.waited;
        return first.distance < second.distance;
    };
    // While anything is left the next goes whole: the budget may go below
    // nothing, paid off by the next frames, so that no entry is too large
    // ever to go. Only as many are put in order as go, a few at a time.
    size_t taken = 0;
    for (size_t sorted = 0; taken < order.size() && receiver.budget.has(1.0); ++taken) {
        if (taken == sorted) {
            const auto from = order.begin() + std::ptrdiff_t(sorted);
            const auto to = order.begin() + std::ptrdiff_t(std::min(order.size(), sorted + ORDERED_AT_ONCE));
            std::nth_element(from, to - 1, order.end(), goesFirst);
            std::sort(from, to, goesFirst);
            sorted = size_t(to - order.begin());
        }
        Candidate& candidate = candidates[order[taken]];
        candidate.chosen = true;
        receiver.budget.spend(double(entries[candidate.entry].length));
    }
    // A frame without requests left out keeps its place: a sender's frames
    // do not fall evenly into the server's, and one empty would otherwise
    // send him back to the end each time.
    stillWaiting.clear();
    for (size_t i = taken; i < order.size(); ++i) {
        const Candidate& candidate = candidates[order[i]];
        const bool busy = entries[candidate.entry].busy;
        if (busy || candidate.waited > 0)
            stillWaiting.push_back(Waiting{entries[candidate.entry].character, candidate.waited + (busy ? 1 : 0)});
    }
    std::sort(stillWaiting.begin(), stillWaiting.end(),
              [](const Waiting& a, const Waiting& b) { return byAddress(a.character, b.character); });
    receiver.waiting.swap(stillWaiting);
}

void PeerStateRelay::forget(size_t receiver) {
    if (receiver < receivers.size())
        receivers[receiver] = Receiver();
}

}  // namespace Network
