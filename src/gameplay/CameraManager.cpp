#include "gameplay/CameraManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "chart/GameplayUtility.h"
#include "gameplay/TrackControl.h"

namespace TOVAMI::Gameplay::Managers {

using Utils::GameplayUtility;

namespace {
constexpr float WideAspect = 1.7777778f;  // 16:9, the aspect the charts are authored for
}

void CameraManager::Init(const Data::CameraData& data) {
    _data = data;
    Engine::Node& rig = view_->baseTransform;
    if (data.BindingMovementIndex < 0) {
        rig.SetName("[ Game Camera ]");
    } else {
        rig.SetName("[ Game Camera ] - " + std::to_string(data.BindingMovementIndex));
    }
}

void CameraManager::OnUpdate() {
    if (!_data) return;
    UpdateMovement();
    UpdateEvents();
}

void CameraManager::UpdateMovement() {
    if (!_data) return;
    Engine::Node& rig = view_->baseTransform;
    if (_data->BindingMovementIndex < 0) {
        rig.SetPosition(Engine::Vector3(0, 0, -10));
        rig.SetRotation(Engine::IdentityRotation());
        rig.SetLocalScale(Engine::Vector3(1));
        return;
    }
    const auto& tracks = view_->Session.Tracks;
    const auto index = static_cast<std::size_t>(_data->BindingMovementIndex);
    if (index >= tracks.size()) return;  // checked by the chart reader
    const Engine::Node& track = tracks[index]->GetNode();
    rig.SetPosition(track.Position());
    rig.SetRotation(track.Rotation());
    rig.SetLocalScale(track.LossyScale());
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
    const PlaySession& session = view_->Session;
    const float t = session.NowTime;
    const Data::CameraData& d = *_data;
    const Data::CustomEasingList* easings = session.CustomEasings();
    const auto value = [&](const Data::EventList& list, float fallback) {
        return GameplayUtility::GetValueFromTrackEvent(t, list, fallback, easings);
    };
    const Engine::Vector3 position(value(d.MoveXEvent, 0), value(d.MoveYEvent, 0), value(d.MoveZEvent, 0));
    const Engine::Vector3 euler(value(d.RotateXEvent, 0), value(d.RotateYEvent, 0), value(d.RotateZEvent, 0));
    const float v = std::clamp(value(d.FOVEvent, 60), 0.00001f, 179.0f);
    const auto& screen = session.ScreenSize;
    const float aspect = static_cast<float>(screen[0]) / static_cast<float>(screen[1]);
    const float fov = AdjustedFieldOfView(v, aspect);

    Engine::Node& node = view_->targetCamera.GetNode();
    node.SetLocalPosition(position);
    node.SetLocalRotation(Engine::Euler(euler));
    view_->targetCamera.SetFieldOfView(fov);
    const float scale = std::max(std::tan(fov * Engine::Deg2Rad * 0.5f) * 1.735f, 1.0f);
    view_->backGroundTransform.SetLocalScale(Engine::Vector3(scale));
}

}  // namespace TOVAMI::Gameplay::Managers
