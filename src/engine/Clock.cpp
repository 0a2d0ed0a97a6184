/*
 * Measures elapsed time and paces frames. The stopwatch banks finished stretches in accumulated_
 * and adds the running one on reading.
 */
#include "engine/Clock.h"

#include <cmath>

namespace TOVAMI::Engine {

void Stopwatch::Start() {
    if (running_) return;
    startedAt_ = clock_->NowSeconds();
    running_ = true;
}

void Stopwatch::Stop() {
    if (!running_) return;
    accumulated_ += clock_->NowSeconds() - startedAt_;
    running_ = false;
}

void Stopwatch::Reset() {
    accumulated_ = 0;
    running_ = false;
}

double Stopwatch::ElapsedSeconds() const {
    return running_ ? accumulated_ + (clock_->NowSeconds() - startedAt_) : accumulated_;
}

long long Stopwatch::ElapsedMilliseconds() const {
    // A tiny epsilon keeps 0.001 × 3 from reading as 2 ms after the double arithmetic.
    return static_cast<long long>(std::floor(ElapsedSeconds() * 1000.0 + 1e-9));
}

double FrameLimiter::NextFrameStart(double frameStart) {
    if (target_ <= 0) {
        next_ = -1;
        return frameStart;
    }
    const double period = 1.0 / target_;
    // A first frame or a long stall restarts the schedule. At 50 frames per second, starts at 0
    // and 0.021 return 0.02 and 0.04, not 0.041; a start at 0.1 then returns 0.12.
    if (next_ < 0 || frameStart - next_ > period) next_ = frameStart;
    next_ += period;
    return next_;
}

}  // namespace TOVAMI::Engine
