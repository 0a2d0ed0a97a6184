/*
 * Puts the camera rig on its bound track, or at the fixed unbound pose, and then poses the camera
 * under it from the chart's camera events at the session's current time. The rig carries the
 * track's motion and the camera node only its local event motion, so the two add up. The view must
 * be set before the chart data, because storing the data also renames the rig.
 */
#include "gameplay/CameraManager.h"

#include <string>

#include "gameplay/Placement.h"
#include "gameplay/TrackControl.h"

namespace TOVAMI::Gameplay::Managers {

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
    Placement::RigPose pose = Placement::UnboundRig();
    if (_data->BindingMovementIndex >= 0) {
        const auto& tracks = view_->Session.Tracks;
        const auto index = static_cast<std::size_t>(_data->BindingMovementIndex);
        // The early return leaves the rig at its last pose.
        if (index >= tracks.size()) return;  // checked by the chart reader
        const Engine::Node& track = tracks[index]->GetNode();
        pose = Placement::RigOnTrack(track.LocalToWorldMatrix(), track.Rotation());
    }
    Engine::Node& rig = view_->baseTransform;
    rig.SetPosition(pose.Position);
    rig.SetRotation(pose.Rotation);
    rig.SetLocalScale(pose.Scale);
}

void CameraManager::UpdateEvents() {
    if (!_data) return;
    const PlaySession& session = view_->Session;
    // Cast before dividing: 1920 by 1080 gives about 1.78, where whole-number division would give
    // 1.
    const float aspect = static_cast<float>(session.ScreenSize[0]) / static_cast<float>(session.ScreenSize[1]);
    const Placement::CameraPose pose =
        Placement::EvaluateCamera(*_data, session.NowTime, session.CustomEasings(), aspect);
    Engine::Node& node = view_->targetCamera.GetNode();
    node.SetLocalPosition(pose.Position);
    node.SetLocalRotation(Engine::Euler(pose.EulerAngles));
    view_->targetCamera.SetFieldOfView(pose.FieldOfView);
    view_->backGroundTransform.SetLocalScale(Engine::Vector3(pose.BackGroundScale));
}

}  // namespace TOVAMI::Gameplay::Managers
