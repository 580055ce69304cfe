#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

class GovernArea;
class ObjectRegistry;

// Who owns a spawned vehicle; travels in the vehicle's binary state. The
// plain owner answers faction 0 and has no stream form.
class Owner {
public:
    virtual ~Owner() = default;

    virtual int32_t getFaction() const { return 0; }
    virtual void write(std::ostream& /*out*/) const {}
    // With skip the stream form is consumed and nothing changes.
    virtual void read(std::istream& /*in*/, const ObjectRegistry* /*registry*/, bool /*skip*/) {}
};

// Owned by a faction directly.
class OwnerByFaction : public Owner {
public:
    void setFaction(int32_t faction) { mFaction = faction; }
    int32_t getFaction() const override { return mFaction; }
    void write(std::ostream& out) const override;
    // A faction the game does not have becomes faction 0.
    void read(std::istream& in, const ObjectRegistry* registry, bool skip) override;

private:
    int32_t mFaction = 0;
};

// Owned by whichever faction holds the base the vehicle spawned at.
class OwnerByGovernArea : public Owner {
public:
    void setGovernArea(GovernArea* area) { mGovernArea = area; }
    GovernArea* getGovernArea() const { return mGovernArea; }
    // The base's owner (-1 while neutral); 0 without a base.
    int32_t getFaction() const override;
    // The base's id; -1 without a base.
    void write(std::ostream& out) const override;
    // An id that names no base of the game leaves the owner without one.
    void read(std::istream& in, const ObjectRegistry* registry, bool skip) override;

private:
    GovernArea* mGovernArea = nullptr;
};
