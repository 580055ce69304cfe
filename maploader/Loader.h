#pragma once

#include <string>

class LifecycleFacet;

// What every loader of the game shares: its part of the loading progress
// bar, shown by the application of the game it works for.
class Loader {
public:
    Loader() = default;
    virtual ~Loader() = default;
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    // Null: the progress goes nowhere.
    void attach(LifecycleFacet* lifecycle) { mLifecycle = lifecycle; }
    void setProgressRange(float base, float scale) {
        mProgressBase = base;
        mProgressScale = scale;
    }
    // x runs from 0 to 1 over the loader's range; -1 changes only the text,
    // since the fraction it gives is negative.
    virtual void reportProgress(const std::string& text, float x);
    float progressFraction(float x) const { return mProgressBase + mProgressScale * x; }
    LifecycleFacet* lifecycle() const { return mLifecycle; }

private:
    // -1: no range, so every report is text only.
    float mProgressBase = -1.0f;
    float mProgressScale = 0.0f;
    LifecycleFacet* mLifecycle = nullptr;
};
