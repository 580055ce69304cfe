#include "metagame/ResourceChanges.h"

void applyResourceChanges(Game*, SoldierGroup*, const TiXmlElement*) {
    // The groups' resource lists are filled by the soldier group loading;
    // changing them comes with it.
}
