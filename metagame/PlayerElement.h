#pragma once

#include <cstdint>

class GameServices;
class TiXmlElement;
class UsersFacet;
struct UserInitData;

// The player view of the metagame documents: the user's name, ids, faction
// and chat colour, on a server the peer's address, and the soldier when the
// machine has one.
void writePlayerElement(TiXmlElement& element, GameServices& game, const UserInitData& user, int32_t machineId);
// The user record of a machine id that lies inside both per-machine lists,
// the records and the user characters; none for any other id.
const UserInitData* findUserSlot(const UsersFacet& users, int32_t machineId);
