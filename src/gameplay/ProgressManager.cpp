#include "gameplay/ProgressManager.h"

#include "engine/Application.h"

namespace TOVAMI::Gameplay::Managers {

namespace {

// Whole milliseconds as float32, divided in float32: the clock moves in 1 ms steps.
float ClockReading(float offset, const std::optional<Engine::Stopwatch>& stopwatch) {
    const long long ms = stopwatch ? stopwatch->ElapsedMilliseconds() : 0;
    const float seconds = static_cast<float>(ms) / 1000.0f;
    return offset + seconds;
}

}  // namespace

void ProgressManager::OnAwake() {
    if (!_stopwatch) _stopwatch.emplace(App().GetClock());
    _stopwatch->Reset();
    view_->Session.NowTime = 0;
}

void ProgressManager::StartTiming() {
    if (_stopwatch) _stopwatch->Start();
}

void ProgressManager::StopTiming() {
    if (_stopwatch) _stopwatch->Stop();
}

// Continues from the stopped reading; nothing is rewound.
void ProgressManager::ContinueTiming() {
    if (_stopwatch) _stopwatch->Start();
}

bool ProgressManager::IsTiming() const { return _stopwatch && _stopwatch->IsRunning(); }

float ProgressManager::PredictNowTime() const { return ClockReading(_offset, _stopwatch); }

void ProgressManager::OnFrame() { view_->Session.NowTime = ClockReading(_offset, _stopwatch); }

}  // namespace TOVAMI::Gameplay::Managers
