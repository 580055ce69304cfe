#pragma once

#include <cstdint>
#include <string>

// Names of the pieces of a soldier model's visual: name + "SubManualObject" +
// index (decimal, unpadded), and the same followed by "Mesh".
std::string subManualObjectName(const std::string& name, int32_t index);
std::string subMeshName(const std::string& name, int32_t index);
