#include "metagame/MetaGameCommandHandler.h"

// Command classes that the dispatcher knows but does not carry out yet: each
// reports itself as unhandled, as an unknown class does.

void MetaGameCommandHandler::handleSoldierAi(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleSoldierObjective(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleXpReward(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleRpReward(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleKickPlayer(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleUpdatePlayer(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleUpdateCharacter(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleUpdateVehicle(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleRemoveVehicle(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleUpdateStaticObject(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleCreateCall(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleUpdateInventory(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleAddCustomStat(const TiXmlElement& command) { reportUnhandled(command); }
