#pragma once
// A step sequencer whose steps advance it themselves: a step does its work and
// then calls NextSequence() (directly, or by handing it on as a callback).

#include <functional>
#include <set>
#include <vector>

namespace tambrell {

class SequenceAction {
public:
    using Action = std::function<void()>;

    /// Replaces any running sequence and invokes the first step.
    void StartSequence(std::vector<Action> sequenceList, Action onComplete = {}, Action onEverySequence = {});
    /// Invokes the next step (skipping empty ones and those in the skip list),
    /// or, when the steps are exhausted, the completion action, once.
    void NextSequence();

    /// Steps are passed over when their index is in the skip list. (Actions
    /// cannot be compared in C++, so the list holds step indices.)
    void Skip(int stepIndex) { _skipList.insert(stepIndex); }
    bool IsRunning() const { return !_sequenceList.empty() || static_cast<bool>(_onComplete); }
    int Progress() const { return _progress; }

private:
    int _progress = 0;
    std::vector<Action> _sequenceList;
    std::set<int> _skipList;
    Action _onComplete;
    Action _onEverySequence;
};

} // namespace tambrell
