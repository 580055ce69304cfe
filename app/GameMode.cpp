/*
 * Defines the default map folder that the class declares.
 */
#include "app/GameMode.h"

const char* const GameMode::DEFAULT_MAP_FOLDER = "media/packages/vanilla/maps/lobby";
