#include "world/BlockGrid.h"
