#include "core/TextException.h"
