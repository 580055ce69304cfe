/*
 * Builds piece names by joining strings: base x and index 3 give xSubManualObject3Mesh.
 */
#include "core/physics/ModelNames.h"

std::string subManualObjectName(const std::string& name, int32_t index) {
    return name + "SubManualObject" + std::to_string(index);
}

std::string subMeshName(const std::string& name, int32_t index) {
    return subManualObjectName(name, index) + "Mesh";
}
