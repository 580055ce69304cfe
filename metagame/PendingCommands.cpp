#include "metagame/MetaGameCommandHandler.h"

// Command classes that the dispatcher knows but does not carry out yet: each
// reports itself as unhandled, as an unknown class does.

void MetaGameCommandHandler::handleCommanderAi(const TiXmlElement& command) { reportUnhandled(command); }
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
void MetaGameCommandHandler::handleChat(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleNotify(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleSetWorldSituation(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleFactionResources(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleFaction(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleSetMarker(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleCreateInstance(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleCreateCall(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleUpdateInventory(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleSetComms(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleSetSoldierSpawn(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleAddCustomStat(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleUpdateBase(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleSetSpotting(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleUpdateMapView(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleUpdateScoreDisplay(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleSetSoundtrack(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handlePlaySound(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleUpdateCamera(const TiXmlElement& command) { reportUnhandled(command); }
void MetaGameCommandHandler::handleSetMetagameEvent(const TiXmlElement& command) { reportUnhandled(command); }
