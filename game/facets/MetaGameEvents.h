#pragma once

#include <cstdint>
#include <string>

class CallRequest;
class Character;
class Faction;
class GovernArea;
class Person;
class PickupId;
class Vehicle;

// The events the battle tells the metagame of. The metagame link implements
// them; each goes out only while the metagame has switched it on.
class MetaGameEvents {
public:
    // The faction lost the match, by time running out or else by the map.
    virtual void sendFactionLostEvent(int32_t factionId, bool timeExpired) = 0;
    // Channel 0 global, 1 faction, 2 squad. Player 0 is the server's own
    // machine, whose lines may be operator commands.
    virtual void sendChatEvent(const std::string& text, int playerId, int channel) = 0;
    // The faction's radio net went down or came back.
    virtual void sendCommsChangeEvent(const Faction* faction) = 0;
    // The faction's attack target is now the base (none: no target).
    virtual void sendAttackChangeEvent(const Faction* faction, const GovernArea* base) = 0;
    // The base has its new owner.
    virtual void sendBaseOwnerChangeEvent(const GovernArea* base, int32_t previousOwnerId) = 0;
    // The faction spotted the vehicle; without a spotter, for the faction.
    virtual void sendVehicleSpotEvent(const Vehicle* vehicle, const Person* spotter, int32_t factionId) = 0;
    // A radio call reached the phase (0 queued, 1 acknowledged, 2 launched,
    // 3 ended). Every call comes here; only those whose definition notifies
    // the metagame are sent.
    virtual void sendCallEvent(const CallRequest* request, int32_t phase) = 0;
    // A vehicle came into the battle, changed hands, or broke (attacker may
    // be none).
    virtual void sendVehicleSpawnEvent(const Vehicle* vehicle) = 0;
    virtual void sendVehicleHolderChangeEvent(const Vehicle* vehicle) = 0;
    virtual void sendVehicleDestroyedEvent(const Vehicle* vehicle, const Person* attacker) = 0;
    // A soldier was killed (killer may be none; method 1 hit, 2 blast, 3
    // stab, 4 drive over) and a soldier died.
    virtual void sendCharacterKillEvent(const Person* killer, const Person* target, const std::string& key,
                                        int32_t method) = 0;
    virtual void sendCharacterDieEvent(const Person* person) = 0;
    // A user's soldier was stunned, or wounded.
    virtual void sendPlayerStunEvent(int32_t machineId) = 0;
    virtual void sendPlayerWoundEvent(int32_t machineId) = 0;
    // A soldier put an item into a container (0 the world, 1 a weapon rack,
    // 2 his backpack, 3 his stash).
    virtual void sendItemDropEvent(const Character* character, const PickupId& item, int32_t targetContainer) = 0;
    // A tracked instance is inside the hitbox.
    virtual void sendHitboxEvent(const std::string& hitboxId, const std::string& instanceType, int32_t instanceId) = 0;

protected:
    ~MetaGameEvents() = default;
};
