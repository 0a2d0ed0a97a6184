#pragma once
// Where the tracks and the camera stand at a chart time: the chart's events evaluated the way the
// live tracks and camera apply them every frame. Pure functions of the chart data, the time and
// the fixed parts they are given, shared by the live scene and the scripted player, so the two
// cannot drift apart.

#include <optional>

#include "chart/ChartData.h"
#include "engine/Math.h"

namespace TOVAMI::Gameplay::Placement {

// A track's placement in its parent's frame (the level root, or the track it is bound to).
struct TrackPose {
    Engine::Vector3 Position{0};     // the moves, summed over the layers
    Engine::Vector3 EulerAngles{0};  // the rotations, summed, degrees
    float GlobalScale = 1;           // the global scales, multiplied: the track's uniform scale
    float Scale = 1;                 // the scales, multiplied: the length of the track's centre
    float Alpha = 0;                 // summed, clamped to 0 … 1

    float NowScale() const { return Scale * 10; }  // visible length in the track's local units
    Engine::Quaternion Rotation() const { return Engine::Euler(EulerAngles); }
};

// The pose of `track` at `time`; none for a track without event layers (nothing moves it). The
// judgement scale and offset events change nothing and are not evaluated.
std::optional<TrackPose> EvaluateTrack(const Data::TrackData& track, float time,
                                       const Data::CustomEasingList* easings);

// The camera rig's placement (the rig is a root: world and local are one).
struct RigPose {
    Engine::Vector3 Position{0};
    Engine::Quaternion Rotation{1, 0, 0, 0};
    Engine::Vector3 Scale{1};
};

// A rig bound to no track: at (0, 0, −10), upright, unit scale.
RigPose UnboundRig();
// A rig bound to a track: the track's world position and rotation, and its lossy scale as the
// rig's scale.
RigPose RigOnTrack(const Engine::Matrix4x4& trackWorld, const Engine::Quaternion& trackRotation);

// The camera in its rig's frame, from the camera events.
struct CameraPose {
    Engine::Vector3 Position{0};
    Engine::Vector3 EulerAngles{0};  // degrees
    float FieldOfView = 60;          // vertical, degrees, for the screen's aspect
    float BackGroundScale = 1;       // uniform scale of the background plane
};

// The camera at `time` on a screen of `aspect` (width / height).
CameraPose EvaluateCamera(const Data::CameraData& camera, float time, const Data::CustomEasingList* easings,
                          float aspect);

// The vertical field of view to use for a chart angle `v` (degrees) on a screen of `aspect`:
// narrower screens than 16:9 keep the horizontal extent `v` gives at 16:9.
float AdjustedFieldOfView(float v, float aspect);

}  // namespace TOVAMI::Gameplay::Placement
