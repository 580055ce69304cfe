/*
 * Records and applies changes to bases, factions, the match and the map, and writes the state a
 * machine is sent about the world. The changes go into the global stream and come back through
 * each event's replay, which calls the same method with replaying set to true. The send methods
 * write field by field to one machine's stream, or for some of them to a shared one; server
 * settings and user statistics are also applied if this machine is a client. Commander texts are
 * chosen by the local player's faction, so one event can read differently on two machines.
 */
#include "network/Interaction.h"

#include "app/Application.h"
#include "app/Call.h"
#include "app/ClientSettings.h"
#include "app/GameMode.h"
#include "app/ServerSettings.h"
#include "app/UserInitData.h"
#include "config/SoldierGroup.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "core/StringUtil.h"
#include "definitions/CarryItemSpec.h"
#include "definitions/GrenadeSpec.h"
#include "definitions/VehicleSpec.h"
#include "definitions/WeaponSpec.h"
#include "factions/Faction.h"
#include "factions/GovernArea.h"
#include "factions/WorldSituation.h"
#include "game/facets/GameServices.h"
#include "game/facets/MetaGameEvents.h"
#include "items/CallSpec.h"
#include "items/Vehicle.h"
#include "network/EventFields.h"
#include "network/InteractionEvents.h"
#include "progression/Journal.h"
#include "progression/UserStats.h"
#include "world/BlockGrid.h"
#include "world/ObjectRegistry.h"
#include "world/WorldBlock.h"

// Bases, factions, the match and what a machine is sent about the world.

namespace {

// Writes the count, then one index for each spec. A null entry becomes -1 rather than being left
// out, so the count matches what follows: indices 4 and 9 with a null between them are written as
// 3, 4, -1, 9.
template <typename Spec>
void writeIndexList(std::ostream& out, const std::vector<Spec*>& specs) {
    writeInt32(out, int32_t(specs.size()));
    for (const Spec* spec : specs)
        writeInt32(out, spec ? spec->getIndex() : -1);
}

}  // namespace

void Interaction::setBaseOwner(GovernArea* base, int32_t ownerFactionId, bool replaying) {
    record(mGlobalStream, replaying, SetBaseOwnerEvent{base, ownerFactionId});
    // A machine that skips applying returns before the null check, so it does not reach the fatal
    // error.
    if (skipsApply(replaying))
        return;
    // Local callers check a base they take from outside; a replayed event
    // naming none is refused by the replay before it gets here.
    if (!base) {
        log(BASE_OWNER_FAILED);
        fatalError();
    }
    base->changeOwner(ownerFactionId);
}

bool SetBaseOwnerEvent::replay(Interaction& to, GameServices&) const {
    // Refusing here, with false as the result, keeps a received event with no base from reaching
    // fatalError in setBaseOwner. The failure is logged either way.
    if (!base) {
        log(Interaction::BASE_OWNER_FAILED);
        return false;
    }
    to.setBaseOwner(base, ownerFactionId, true);
    return true;
}

void Interaction::setBaseCountdown(GovernArea* base, float countdown, bool replaying) {
    record(mGlobalStream, replaying, SetBaseCountdownEvent{base, countdown});
    if (skipsApply(replaying))
        return;
    // As in setBaseOwner, only a direct call on a machine that applies changes can get here
    // without a base; a replayed one is turned away first.
    if (!base) {
        log(BASE_COUNTDOWN_FAILED);
        fatalError();
    }
    base->setCountdown(countdown);
}

bool SetBaseCountdownEvent::replay(Interaction& to, GameServices&) const {
    if (!base) {
        log(Interaction::BASE_COUNTDOWN_FAILED);
        return false;
    }
    to.setBaseCountdown(base, countdown, true);
    return true;
}

void Interaction::notifyBaseCombat(WorldBlock* block, bool replaying) {
    // The block travels as its grid index, or -1 when block or game is missing. Whether it belongs
    // to a base is looked at only after recording, so each machine that applies the event decides
    // that itself.
    record(mGlobalStream, replaying,
           NotifyBaseCombatEvent{block && mGame ? mGame->getBlockGrid().getBlockIndex(block) : -1});
    if (skipsApply(replaying) || !block || !mGame)
        return;
    // A block that belongs to no base shows nothing.
    const GovernArea* base = block->getGovernArea();
    if (!base)
        return;
    const int32_t playerFaction = mGame->getPlayerFactionId();
    std::string key = "fighting near a base";
    // Only fighting in the base's own block changes the key; elsewhere in its area the first one
    // stays. If faction 0 owns the base, a player of faction 0 reads that his base is under
    // attack, other players that they are attacking.
    if (base->getWorldBlock() == block)
        key = base->getOwnerId() == playerFaction ? "our base is under attack" : "we are attacking a base";
    std::string text = factionText(mGame->getRegistry(), playerFaction, key);
    replaceAll(text, "%base_name", base->getName());
    mGame->addCommanderMessage(text, COMMANDER_COLOUR, -1.0f, 0.25f);
}

bool NotifyBaseCombatEvent::replay(Interaction& to, GameServices& game) const {
    to.notifyBaseCombat(game.getBlockGrid().getBlockByIndex(blockIndex), true);
    return true;
}

void Interaction::setComms(int32_t factionId, bool enabled, bool report, bool replaying) {
    record(mGlobalStream, replaying, SetCommsEvent{factionId, enabled, report});
    if (skipsApply(replaying) || !mGame)
        return;
    // An unknown faction id is ignored, though the event has been recorded by then.
    if (Faction* faction = mGame->getRegistry().getFaction(factionId))
        faction->updateComms(enabled, report);
}

bool SetCommsEvent::replay(Interaction& to, GameServices&) const {
    to.setComms(factionId, enabled, report, true);
    return true;
}

void Interaction::factionLost(int32_t factionId, int32_t lossType, bool replaying) {
    record(mGlobalStream, replaying, FactionLostEvent{factionId, lossType});
    if (skipsApply(replaying) || !mGame)
        return;
    // A faction loses once: no second text or metagame event.
    Faction* faction = mGame->getRegistry().getFaction(factionId);
    if (!faction || !faction->isActive())
        return;
    // Cleared before the rest, so a repeated loss stops at the check above.
    faction->setActive(false);
    // A faction with zero capacity gets no text and no match-over notice, but the metagame and the
    // journal below are still told.
    if (!mGame->hasZeroCapacity(factionId)) {
        const int32_t playerFaction = mGame->getPlayerFactionId();
        const bool own = factionId == playerFaction;
        std::string text;
        bool matchEnd = false;
        // Types 0 and 1 have their own texts. Type 2 has none and only gives the match-over notice
        // when the player's own faction lost. Any other type leaves the text empty and matchEnd
        // false, so nothing is shown.
        if (lossType == 0) {
            text = factionText(mGame->getRegistry(), playerFaction,
                               own ? "we have lost our last base" : "enemy has lost their last base");
            matchEnd = own;
        } else if (lossType == 1) {
            text = factionText(mGame->getRegistry(), playerFaction,
                               own ? "our assault ran out of time" : "enemy assault ran out of time");
            matchEnd = own;
        } else if (lossType == 2) {
            matchEnd = own;
        }
        if (!own)
            replaceAll(text, "%faction_name", faction->getName());
        if (!text.empty())
            mGame->addCommanderMessage(text, COMMANDER_COLOUR, 10.0f, 1.0f);
        if (matchEnd)
            mGame->notifyHudMatchOver();
    }
    // The metagame learns only whether the loss was of type 1, the one by time; the journal gets
    // the type itself.
    if (MetaGameEvents* metaGame = mGame->getMetaGameInterface())
        metaGame->sendFactionLostEvent(factionId, lossType == 1);
    if (Journal* journal = mGame->getJournal())
        journal->onFactionLost(factionId, lossType);
}

bool FactionLostEvent::replay(Interaction& to, GameServices&) const {
    to.factionLost(factionId, lossType, true);
    return true;
}

void Interaction::factionWon(int32_t factionId, int32_t winType, bool replaying) {
    record(mGlobalStream, replaying, FactionWonEvent{factionId, winType});
    if (skipsApply(replaying) || !mGame)
        return;
    const int32_t playerFaction = mGame->getPlayerFactionId();
    // Only the player's own victory by type 0 or 1 is announced; another winner or type skips the
    // text but still goes on to declareWinner.
    if (factionId == playerFaction && (winType == 0 || winType == 1)) {
        const char* key = winType == 0 ? "we won by map conquer" : "we won by defense timer";
        mGame->addCommanderMessage(factionText(mGame->getRegistry(), playerFaction, key), COMMANDER_COLOUR, 10.0f,
                                   1.0f);
    }
    // The HUD notice needs more than one faction with capacity. Of three factions with one at zero
    // capacity, two count and the notice is given; with a single one it is not, yet the winner is
    // declared all the same.
    int32_t fielding = 0;
    for (const auto& entry : mGame->getRegistry().getFactions()) {
        if (!mGame->hasZeroCapacity(entry.first))
            ++fielding;
    }
    if (fielding > 1)
        mGame->notifyHudMatchOver();
    mGame->declareWinner(factionId);
}

bool FactionWonEvent::replay(Interaction& to, GameServices&) const {
    to.factionWon(factionId, winType, true);
    return true;
}

void Interaction::setGameTimer(float seconds, int32_t factionId, bool paused, bool replaying) {
    record(mGlobalStream, replaying, SetGameTimerEvent{seconds, factionId, paused});
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->setGameTimer(seconds, factionId, paused);
}

bool SetGameTimerEvent::replay(Interaction& to, GameServices&) const {
    to.setGameTimer(seconds, factionId, paused, true);
    return true;
}

void Interaction::setCampaignStatus(const std::string& key, bool showStats, bool replaying) {
    record(mGlobalStream, replaying, SetCampaignStatusEvent{key, showStats});
    if (skipsApply(replaying) || !mGame)
        return;
    mGame->completeCampaign(key, showStats);
}

bool SetCampaignStatusEvent::replay(Interaction& to, GameServices&) const {
    to.setCampaignStatus(key.get(), showStats, true);
    return true;
}

void Interaction::changeMap(const std::string& mapId, const std::vector<std::string>& overlays,
                            const std::string& contentId, const std::vector<uint64_t>& contentItemIds,
                            bool replaying) {
    record(mGlobalStream, replaying, ChangeMapEvent{mapId, overlays, contentId, contentItemIds});
    if (skipsApply(replaying) || !mGame)
        return;
    // The caller changes the server's map itself; stopping the server saves
    // its players.
    if (mGame->getLocalMachineId() == 0)
        return;
    Application* application = mGame->application();
    if (!application)
        return;
    // The client loads the server's map and overlays, then connects again.
    Call* reconnect =
        new Call3<ClientSettings, bool, bool>(&GameMode::startClient, mGame->getClientSettings(), true, true);
    log("server overlays, " + std::to_string(overlays.size()));
    for (const std::string& overlay : overlays)
        log("  " + overlay);
    // The reconnect call is created only once an application is known, so the early return above
    // leaves nothing allocated. The game kind is kept, while map, overlays and content come from
    // the event.
    application->requestModeChange(mapId, overlays, contentItemIds, contentId, application->gameKind(), reconnect);
}

void Interaction::sendServerSettings(int32_t machineId, const ServerSettings& settings, bool replaying) {
    if (std::ostream* out = recordInto(getPeerStream(machineId), replaying)) {
        EventWriter(*out).code(SEND_SERVER_SETTINGS);
        settings.write(*out);
    }
    // Only a client takes the settings over; any other machine is done once they are written.
    if (skipsApply(replaying) || !mGame || !mGame->isClient())
        return;
    mGame->setServerSettings(settings);
}

void Interaction::sendUserStats(int32_t machineId, const UserStats& stats, const UserStats& matchStats, bool flag,
                                bool replaying) {
    if (std::ostream* out = recordInto(getPeerStream(machineId), replaying)) {
        EventWriter(*out).code(SEND_USER_STATS);
        stats.writeStream(*out);
        matchStats.writeStream(*out);
        writeBool(*out, flag);
    }
    if (skipsApply(replaying) || !mGame || !mGame->isClient())
        return;
    // The statistics go to the local machine's slot, not to the one machineId names. With 4
    // entries only ids 0 to 3 pass; the sign test comes first because -1 would turn into a huge
    // size_t.
    const int32_t local = mGame->getLocalMachineId();
    if (local < 0 || size_t(local) >= mGame->getUserStats().size())
        return;
    mGame->setUserStats(local, stats);
    mGame->setUserMatchStats(local, matchStats);
    // Achievements are synchronised only if the statistics were meant for this very machine.
    if (flag && machineId == local)
        mGame->syncUserAchievements(local);
}

void Interaction::writeFactionResources(std::ostream& out, int32_t factionIndex, int32_t soldierGroupId) {
    EventWriter(out).code(SEND_FACTION_RESOURCES);
    writeInt32(out, factionIndex);
    writeInt32(out, soldierGroupId);
    const Faction* faction = mGame ? mGame->getRegistry().getFaction(factionIndex) : nullptr;
    const SoldierGroup* group = faction ? faction->getSoldierGroup(soldierGroupId) : nullptr;
    // The five zeros stand for the counts of the five lists below. Adding a sixth list means
    // changing this number too, or a reader would lose its place.
    if (!group) {
        // An unknown group travels with empty lists.
        for (int32_t list = 0; list < 5; ++list)
            writeInt32(out, 0);
        return;
    }
    writeIndexList(out, group->getWeapons());
    writeIndexList(out, group->getProjectiles());
    writeIndexList(out, group->getCarryItems());
    writeIndexList(out, group->getCalls());
    writeIndexList(out, group->getVehicles());
}

void Interaction::sendFactionResources(int32_t factionIndex, int32_t soldierGroupId, int32_t machineId,
                                       bool replaying) {
    // Writes to the stream directly instead of asking recordInto, so it has to check both
    // conditions itself. Nothing is applied here.
    if (replaying || !mRecording)
        return;
    if (machineId >= 0) {
        writeFactionResources(getPeerStream(machineId), factionIndex, soldierGroupId);
        return;
    }
    if (!mGame)
        return;
    const std::vector<UserInitData>& users = mGame->getUserInitData();
    // A negative machineId means all active users. The position in the list serves as the machine
    // id, so inactive entries are skipped but still counted.
    for (size_t id = 0; id < users.size(); ++id) {
        if (users[id].isActive())
            writeFactionResources(getPeerStream(int32_t(id)), factionIndex, soldierGroupId);
    }
}

void Interaction::sendMapMarkers(int32_t factionId, int32_t machineId, bool replaying) {
    if (std::ostream* out = recordInto(globalOrPeerStream(machineId), replaying)) {
        EventWriter(*out).code(SEND_MAP_MARKERS);
        writeInt32(*out, factionId);
        const Faction* faction = mGame ? mGame->getRegistry().getFaction(factionId) : nullptr;
        // An unknown faction is written with a count of 0, so a reader still finds the count it
        // expects.
        if (!faction) {
            writeInt32(*out, 0);
            return;
        }
        // Ascending ids, as the faction keeps them.
        writeInt32(*out, int32_t(faction->getMarkers().size()));
        for (const auto& entry : faction->getMarkers()) {
            writeInt32(*out, entry.first);
            entry.second.write(*out);
        }
    }
}

void Interaction::sendWorldSituation(int32_t machineId, bool replaying) {
    if (std::ostream* out = recordInto(globalOrPeerStream(machineId), replaying)) {
        EventWriter(*out).code(SEND_WORLD_SITUATION);
        // Without a world situation the event consists of its code alone.
        if (mGame && mGame->getRegistry().getWorldSituation())
            mGame->getRegistry().getWorldSituation()->write(*out);
    }
}

void Interaction::sendUsers(int32_t machineId, bool replaying) {
    // Checked before recording because this id also looks up the receiver's faction, which
    // writeUsers is given below.
    if (!mGame || machineId < 0 || size_t(machineId) >= mGame->getUserInitData().size())
        return;
    if (std::ostream* out = recordInto(getPeerStream(machineId), replaying)) {
        EventWriter(*out).code(SEND_USERS);
        mGame->writeUsers(*out, mGame->getUserInitData()[size_t(machineId)].faction_id);
    }
}
