/*
 * Hands an operation's completion to its handlers, stored or late.
 */
#include "engine/AsyncOperation.h"

namespace TOVAMI::Engine {

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> handler) {
    if (!handler) return;
    if (done_) {
        handler(*this);
        return;
    }
    completed_.Add(std::move(handler));
}

void AsyncOperation::MarkDone() {
    if (done_) return;
    // Set before the handlers run, so one added during Invoke is called at once.
    done_ = true;
    progress_ = 1;
    completed_.Invoke(*this);
    completed_.Clear();
}

}  // namespace TOVAMI::Engine
