#pragma once

#include <cstdint>

// The process-wide surface registry: what kind of ground each surface index
// stands for. Static objects and platforms each share one index.
void setStaticObjectSurfaceIndex(int32_t index);
int32_t getStaticObjectSurfaceIndex();
void setPlatformSurfaceIndex(int32_t index);
int32_t getPlatformSurfaceIndex();
