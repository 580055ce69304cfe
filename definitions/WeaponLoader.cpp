#include "definitions/WeaponLoader.h"

void loadWeaponFile(WeaponLoader*, const TiXmlElement*) {}
