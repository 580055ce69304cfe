#include "definitions/VehicleLoaderContext.h"

void loadVehicleFile(VehicleLoaderContext*, const TiXmlElement*) {}
