#include "definitions/ContentTables.h"
