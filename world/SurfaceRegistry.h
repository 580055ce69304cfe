#pragma once

#include <cstdint>

// The process-wide surface registry. Every static object answers one shared
// surface index and every platform another; both start at 0.
void setStaticObjectSurfaceIndex(int32_t index);
int32_t getStaticObjectSurfaceIndex();
void setPlatformSurfaceIndex(int32_t index);
int32_t getPlatformSurfaceIndex();
