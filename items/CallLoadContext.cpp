#include "items/CallLoadContext.h"

void loadCallElement(CallLoadContext*, const TiXmlElement*) {}
