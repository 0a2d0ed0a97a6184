#include "gameplay/CameraManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "chart/GameplayUtility.h"
#include "gameplay/InstantiateManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/ProgressManager.h"
#include "gameplay/TrackControl.h"

namespace TOVAMI::Gameplay::Managers {

using Utils::GameplayUtility;

namespace {
constexpr float WideAspect = 1.7777778f;  // 16:9, the aspect the charts are authored for
}

void CameraManager::Init(const Data::CameraData& data, const Data::CustomEasingList* customEasings) {
    _data = &data;
    CustomEasings = customEasings;
    if (!baseTransform) return;
    if (data.BindingMovementIndex < 0) {
        baseTransform->SetName("[ Game Camera ]");
    } else {
        baseTransform->SetName("[ Game Camera ] - " + std::to_string(data.BindingMovementIndex));
    }
}

void CameraManager::OnUpdate() {
    if (!_data) return;
    UpdateMovement();
    UpdateEvents();
}

void CameraManager::UpdateMovement() {
    if (!_data || !baseTransform) return;
    if (_data->BindingMovementIndex < 0) {
        baseTransform->SetPosition(Engine::Vector3(0, 0, -10));
        baseTransform->SetRotation(Engine::IdentityRotation());
        baseTransform->SetLocalScale(Engine::Vector3(1));
        return;
    }
    const auto& tracks = InstantiateManager::CurrentTracks();
    const auto index = static_cast<std::size_t>(_data->BindingMovementIndex);
    if (index >= tracks.size() || !tracks[index]) return;  // checked by the chart reader
    const Engine::Node& track = tracks[index]->GetNode();
    baseTransform->SetPosition(track.Position());
    baseTransform->SetRotation(track.Rotation());
    baseTransform->SetLocalScale(track.LossyScale());
}

float CameraManager::AdjustedFieldOfView(float v, float aspect) {
    v = std::clamp(v, 0.00001f, 179.0f);
    if (!(aspect < WideAspect)) return v;
    // Keep the horizontal extent that v gives on a 16:9 screen.
    const float h = 2.0f * std::atan(std::tan(v * 0.5f * Engine::Deg2Rad) * WideAspect);
    const float narrow = 2.0f * std::atan(std::tan(h * 0.5f) / aspect);
    return narrow * Engine::Rad2Deg;
}

void CameraManager::UpdateEvents() {
    if (!_data) return;
    const float t = ProgressManager::NowTime;
    const Data::CameraData& d = *_data;
    const auto value = [&](const Data::EventList& list, float fallback) {
        return GameplayUtility::GetValueFromTrackEvent(t, list, fallback, CustomEasings);
    };
    const Engine::Vector3 position(value(d.MoveXEvent, 0), value(d.MoveYEvent, 0), value(d.MoveZEvent, 0));
    const Engine::Vector3 euler(value(d.RotateXEvent, 0), value(d.RotateYEvent, 0), value(d.RotateZEvent, 0));
    const float v = std::clamp(value(d.FOVEvent, 60), 0.00001f, 179.0f);
    const auto& screen = LevelManager::ScreenSize;
    const float aspect = static_cast<float>(screen[0]) / static_cast<float>(screen[1]);
    const float fov = AdjustedFieldOfView(v, aspect);

    if (targetCamera) {
        Engine::Node& node = targetCamera->GetNode();
        node.SetLocalPosition(position);
        node.SetLocalRotation(Engine::Euler(euler));
        targetCamera->SetFieldOfView(fov);
    }
    if (backGroundTransform) {
        const float scale = std::max(std::tan(fov * Engine::Deg2Rad * 0.5f) * 1.735f, 1.0f);
        backGroundTransform->SetLocalScale(Engine::Vector3(scale));
    }
}

}  // namespace TOVAMI::Gameplay::Managers
