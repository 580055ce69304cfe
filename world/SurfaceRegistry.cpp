#include "world/SurfaceRegistry.h"

namespace {
int32_t staticObjectSurfaceIndex = 0;
int32_t platformSurfaceIndex = 0;
}  // namespace

void setStaticObjectSurfaceIndex(int32_t index) {
    staticObjectSurfaceIndex = index;
}

int32_t getStaticObjectSurfaceIndex() {
    return staticObjectSurfaceIndex;
}

void setPlatformSurfaceIndex(int32_t index) {
    platformSurfaceIndex = index;
}

int32_t getPlatformSurfaceIndex() {
    return platformSurfaceIndex;
}
