#pragma once

#include <functional>
#include <utility>

class GameMode;

// An operation carried across a mode change and run once on the new game when
// it has initialised. Whoever holds the object last owns and deletes it.
template <typename Target>
class DeferredCall {
public:
    virtual ~DeferredCall() = default;
    virtual void call(Target& target) { (void)target; }
};

using Call = DeferredCall<GameMode>;

// A member operation of the target with one argument, copied when the call is
// made; the operation's result is dropped.
template <typename Argument, typename Result = void, typename Target = GameMode>
class Call1 : public DeferredCall<Target> {
public:
    template <typename Operation>
    Call1(Operation operation, Argument argument)
        : mOperation(operation), mArgument(std::move(argument)) {}

    void call(Target& target) override { mOperation(target, mArgument); }

private:
    std::function<Result(Target&, const Argument&)> mOperation;
    Argument mArgument;
};

// The same with three arguments.
template <typename Argument1, typename Argument2, typename Argument3, typename Result = void,
          typename Target = GameMode>
class Call3 : public DeferredCall<Target> {
public:
    template <typename Operation>
    Call3(Operation operation, Argument1 argument1, Argument2 argument2, Argument3 argument3)
        : mOperation(operation),
          mArgument1(std::move(argument1)),
          mArgument2(std::move(argument2)),
          mArgument3(std::move(argument3)) {}

    void call(Target& target) override { mOperation(target, mArgument1, mArgument2, mArgument3); }

private:
    std::function<Result(Target&, const Argument1&, const Argument2&, const Argument3&)> mOperation;
    Argument1 mArgument1;
    Argument2 mArgument2;
    Argument3 mArgument3;
};
