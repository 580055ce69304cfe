#include "definitions/ProjectileLoader.h"

void loadProjectileFile(ProjectileLoader*, const TiXmlElement*, WeaponSpec*) {}
