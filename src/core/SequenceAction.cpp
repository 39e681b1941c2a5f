#include "core/SequenceAction.h"

#include <utility>

namespace tambrell {

void SequenceAction::StartSequence(std::vector<Action> sequenceList, Action onComplete, Action onEverySequence) {
    _sequenceList = std::move(sequenceList);
    _onComplete = std::move(onComplete);
    _onEverySequence = std::move(onEverySequence);
    _progress = 0;
    _skipList.clear();
    NextSequence();
}

void SequenceAction::NextSequence() {
    while (_progress < static_cast<int>(_sequenceList.size())) {
        int index = _progress++;
        // Copies: a step may start a new sequence, which replaces the list.
        Action step = _sequenceList[index];
        if (!step || _skipList.count(index)) continue;
        Action every = _onEverySequence;
        step();
        if (every) every();
        return;
    }
    _sequenceList.clear();
    _skipList.clear();
    if (_onComplete) {
        Action done = std::exchange(_onComplete, nullptr);
        done();
    }
}

} // namespace tambrell
