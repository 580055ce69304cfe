#include "metagame/MetaGameCommandHandler.h"

// Command classes that the dispatcher knows but does not carry out yet: each
// reports itself as unhandled, as an unknown class does.

void MetaGameCommandHandler::handleMakeQuery(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleAddHitboxCheck(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleRemoveHitboxCheck(const TiXmlElement& command) { reportUnhandled(command); }
