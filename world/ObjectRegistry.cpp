#include "world/ObjectRegistry.h"
