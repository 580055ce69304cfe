#pragma once

class CallRequest;
class GameServices;
class TiXmlElement;

// The attributes of a radio call request in metagame documents: the
// requester's character id, the call's key, faction, request id, target
// position and the requester's machine id (-1 for a gone requester or one of
// no machine).
void writeCallAttributes(const GameServices& game, TiXmlElement& element, const CallRequest& request);
