#include "ai/AiSystem.h"

// Commanders and the soldiers' scheduling come with the soldier AI.
void AiSystem::addCommanderAi(FactionController*, Faction*) {}
void AiSystem::update(float) {}
