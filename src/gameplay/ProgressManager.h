#pragma once
// The chart clock: the session's NowTime = _offset + whole milliseconds of the stopwatch / 1000,
// in float32.

#include <optional>

#include "common/SceneSingleton.h"
#include "engine/Clock.h"
#include "gameplay/PlaySession.h"
#include "gameplay/Wiring.h"

namespace TOVAMI::Gameplay::Managers {

class ProgressManager final : public Utils::Singleton::SceneSingleton<ProgressManager> {
public:
    struct View {
        PlaySession& Session;  // its NowTime is the chart clock's reading
    };
    void Init(const View& view) { view_.Set(view); }

    void SetOffset(float offset) { _offset = offset; }
    float Offset() const { return _offset; }
    void StartTiming();
    void StopTiming();
    void ContinueTiming();
    bool IsTiming() const;
    // The time the clock step would compute now (the scripted player aims its touches with it).
    float PredictNowTime() const;
    // The clock step.
    void OnFrame();

protected:
    void OnAwake() override;
    void Update() override { OnFrame(); }

private:
    Wired<View> view_;
    float _offset = 0;
    std::optional<Engine::Stopwatch> _stopwatch;
};

}  // namespace TOVAMI::Gameplay::Managers
