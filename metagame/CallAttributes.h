#pragma once

class CallRequest;
class TiXmlElement;
class UsersFacet;

// The attributes of a radio call request in metagame documents: the
// requester's character id, the call's key, faction, request id, target
// position and the requester's machine id (-1 for a gone requester or one of
// no machine).
void writeCallAttributes(const UsersFacet& users, TiXmlElement& element, const CallRequest& request);
