#pragma once

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>

class WorldBlock;

// The orders a faction takes: given to the faction itself, or to its
// controller, which also records them for the faction's players.
class FactionControl {
public:
    // A point of interest shown to the faction's players; copied by value.
    class Marker {
    public:
        // The views a marker may be shown in.
        static const int32_t GAME_VIEW = 0;
        static const int32_t MAP_VIEW = 1;
        static const int32_t SCREEN_EDGE = 2;

        Marker() = default;
        virtual ~Marker() = default;
        Marker(const Marker&) = default;
        Marker& operator=(const Marker&) = default;

        const Ogre::Vector3& getPosition() const { return mPosition; }
        void setPosition(const Ogre::Vector3& position) { mPosition = position; }
        const std::string& getText() const { return mText; }
        void setText(const std::string& text) { mText = text; }
        const Ogre::ColourValue& getColour() const { return mColour; }
        void setColour(const Ogre::ColourValue& colour) { mColour = colour; }
        int32_t getAtlasIndex() const { return mAtlasIndex; }
        void setAtlasIndex(int32_t index) { mAtlasIndex = index; }
        float getRange() const { return mRange; }
        void setRange(float range) { mRange = range; }
        float getSize() const { return mSize; }
        void setSize(float size) { mSize = size; }
        const std::string& getTypeKey() const { return mTypeKey; }
        void setTypeKey(const std::string& key) { mTypeKey = key; }
        // Empty: shown in every view.
        const std::set<int32_t>& getViews() const { return mViews; }
        bool isShownIn(int32_t view) const { return mViews.empty() || mViews.count(view) > 0; }
        void setShownIn(int32_t view, bool shown) {
            if (shown)
                mViews.insert(view);
            else
                mViews.erase(view);
        }

        // Position, colour, atlas index, text, range, size, views and type
        // key.
        void write(std::ostream& out) const;
        // Fills this marker; the views read replace the set. The bytes come
        // from the server: false when they end short or a count exceeds
        // them, the marker is then partly read.
        bool read(std::istream& in);

    private:
        Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
        std::string mText;
        Ogre::ColourValue mColour = Ogre::ColourValue::White;
        int32_t mAtlasIndex = 0;
        float mRange = 1.0f;
        float mSize = 1.0f;
        std::set<int32_t> mViews;
        std::string mTypeKey = "default";
    };

    virtual void setAttackTarget(WorldBlock* block) = 0;
    virtual void setAttackStart(WorldBlock* block) = 0;
    // Adds the marker under the id or replaces the one stored there.
    virtual void setMarker(uint32_t id, const Marker& marker) = 0;
    // An unknown id is ignored.
    virtual void removeMarker(uint32_t id) = 0;
    virtual ~FactionControl() = default;
};
