#pragma once
// The game camera: follows its bound track (or sits at (0, 0, −10)), applies the chart's camera
// events, and keeps the horizontal field of view of 16:9 on narrower screens.

#include "chart/ChartData.h"
#include "common/SceneSingleton.h"
#include "engine/Camera.h"

namespace TOVAMI::Gameplay::Managers {

class CameraManager final : public Utils::Singleton::SceneSingleton<CameraManager> {
public:
    Engine::Node* baseTransform = nullptr;        // the rig
    Engine::Node* backGroundTransform = nullptr;  // 3D background plane
    Engine::Camera* targetCamera = nullptr;
    const Data::CameraData* _data = nullptr;
    const Data::CustomEasingList* CustomEasings = nullptr;

    void Init(const Data::CameraData& data, const Data::CustomEasingList* customEasings = nullptr);
    // Once per frame (judgement step), only after Init.
    void OnUpdate();
    void UpdateMovement();
    void UpdateEvents();

    // The vertical field of view to use for a chart angle `v` (degrees) on a screen of `aspect`.
    static float AdjustedFieldOfView(float v, float aspect);
};

}  // namespace TOVAMI::Gameplay::Managers
