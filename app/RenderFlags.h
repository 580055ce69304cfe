#pragma once

// How a definition's effects are drawn; the definition loaders start from
// lighting on, the other two off, before reading the attributes.
struct RenderFlags {
    bool lighting = false;
    bool post_processing = false;
    bool shadow = false;

    void set(bool lightingOn, bool postProcessingOn, bool shadowOn) {
        lighting = lightingOn;
        post_processing = postProcessingOn;
        shadow = shadowOn;
    }
};
