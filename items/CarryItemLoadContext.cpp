#include "items/CarryItemLoadContext.h"

void loadCarryItemElement(CarryItemLoadContext*, const TiXmlElement*) {}
