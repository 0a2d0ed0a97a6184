/*
 * Turns one clock reading per frame into real, scaled, capped and smoothed time steps.
 */
#include "engine/Time.h"

namespace TOVAMI::Engine {

void Time::BeginFrame(double realtimeSinceStartup) {
    const bool first = frameCount_ == 0;
    // The first frame's step is measured from start-up (real time 0).
    const double step = realtimeSinceStartup - realtime_;
    realtime_ = realtimeSinceStartup;
    unscaledDeltaTime_ = static_cast<float>(step > 0 ? step : 0);
    float scaled = unscaledDeltaTime_ * timeScale_;
    // The cap scales too: at time scale 2, a 0.33 s cap lets game time advance 0.66 s.
    if (scaled > maximumDeltaTime_ * timeScale_) scaled = maximumDeltaTime_ * timeScale_;
    deltaTime_ = scaled;
    gameTime_ += deltaTime_;
    smoothDeltaTime_ = first ? deltaTime_ : smoothDeltaTime_ + (deltaTime_ - smoothDeltaTime_) * 0.2f;
    ++frameCount_;
}

}  // namespace TOVAMI::Engine
