#pragma once
// The game camera: follows its bound track (or sits at (0, 0, −10)), applies the chart's camera
// events, and keeps the horizontal field of view of 16:9 on narrower screens.

#include <optional>

#include "chart/ChartData.h"
#include "common/SceneSingleton.h"
#include "engine/Camera.h"
#include "gameplay/PlaySession.h"
#include "gameplay/Wiring.h"

namespace TOVAMI::Gameplay::Managers {

class CameraManager final : public Utils::Singleton::SceneSingleton<CameraManager> {
public:
    struct View {
        PlaySession& Session;                // clock, screen size, tracks, the chart's easing curves
        Engine::Node& baseTransform;         // the rig
        Engine::Node& backGroundTransform;   // 3D background plane
        Engine::Camera& targetCamera;
    };
    void Init(const View& view) { view_.Set(view); }
    const View& Parts() const { return *view_; }

    // The chart's camera; none until Init(data), and the camera does nothing before.
    std::optional<Data::CameraData> _data;

    void Init(const Data::CameraData& data);
    // Once per frame (judgement step), only after Init(data).
    void OnUpdate();
    void UpdateMovement();
    void UpdateEvents();

private:
    Wired<View> view_;
};

}  // namespace TOVAMI::Gameplay::Managers
