/*
 * Turns chart events into poses for a given time, keeping no state between calls. Tracks combine
 * their event layers into one local pose, and the camera rig either stands at a fixed place or
 * copies a track's world placement. The camera's own pose is evaluated inside that rig, with its
 * field of view widened on narrow screens before the background is sized from it.
 */
#include "gameplay/Placement.h"

#include <algorithm>
#include <cmath>

#include "chart/GameplayUtility.h"

namespace TOVAMI::Gameplay::Placement {

using Utils::GameplayUtility;

namespace {
constexpr float WideAspect = 1.7777778f;  // 16:9, the aspect the charts are authored for
}

std::optional<TrackPose> EvaluateTrack(const Data::TrackData& track, float time,
                                       const Data::CustomEasingList* easings) {
    if (!track.EventLayers) return std::nullopt;
    const auto value = [time, easings](const Data::EventList& list, float fallback) {
        return GameplayUtility::GetValueFromTrackEvent(time, list, fallback, easings);
    };
    // Sums start at 0 and products at 1, so an empty layer list gives an unmoved, unscaled track
    // with alpha 0.
    float moveX = 0, moveY = 0, moveZ = 0;
    float rotateX = 0, rotateY = 0, rotateZ = 0;
    float alpha = 0;
    float scale = 1, globalScale = 1;
    for (const Data::EventLayerData& layer : *track.EventLayers) {
        moveX = moveX + value(layer.MoveXEvent, 0);
        moveY = moveY + value(layer.MoveYEvent, 0);
        moveZ = moveZ + value(layer.MoveZEvent, 0);
        rotateX = rotateX + value(layer.RotateXEvent, 0);
        rotateY = rotateY + value(layer.RotateYEvent, 0);
        rotateZ = rotateZ + value(layer.RotateZEvent, 0);
        scale = scale * value(layer.ScaleEvent, 1);
        alpha = alpha + value(layer.AlphaEvent, 0);
        globalScale = globalScale * value(layer.GlobalScaleEvent, 1);
    }
    // Alpha is clamped after the sum and not per layer: 0.8 + 0.5 - 0.4 gives 0.9, where clamping
    // on the way would give 0.6.
    return TrackPose{.Position = Engine::Vector3(moveX, moveY, moveZ),
                     .EulerAngles = Engine::Vector3(rotateX, rotateY, rotateZ),
                     .GlobalScale = globalScale,
                     .Scale = scale,
                     .Alpha = std::clamp(alpha, 0.0f, 1.0f)};
}

RigPose UnboundRig() {
    return {Engine::Vector3(0, 0, -10), Engine::IdentityRotation(), Engine::Vector3(1)};
}

RigPose RigOnTrack(const Engine::Matrix4x4& trackWorld, const Engine::Quaternion& trackRotation) {
    // The lossy scale: the world matrix with the rotation taken out, read on its diagonal.
    const glm::mat3 unrotated = glm::mat3_cast(glm::inverse(trackRotation)) * glm::mat3(trackWorld);
    return {Engine::Vector3(trackWorld[3]), trackRotation,
            Engine::Vector3(unrotated[0][0], unrotated[1][1], unrotated[2][2])};
}

float AdjustedFieldOfView(float v, float aspect) {
    // The clamp keeps the half angle below 90 degrees, where the tangent has no finite value, and
    // turns zero or negative angles into a tiny positive one.
    v = std::clamp(v, 0.00001f, 179.0f);
    if (!(aspect < WideAspect)) return v;
    // Keep the horizontal extent that v gives on a 16:9 screen.
    const float h = 2.0f * std::atan(std::tan(v * 0.5f * Engine::Deg2Rad) * WideAspect);
    // At 4:3 an angle of 60 becomes about 75.2: tan 30 × 1.778 is 1.026, divided by 1.333 is
    // 0.770, whose arctangent is 37.6 degrees, doubled.
    const float narrow = 2.0f * std::atan(std::tan(h * 0.5f) / aspect);
    return narrow * Engine::Rad2Deg;
}

CameraPose EvaluateCamera(const Data::CameraData& camera, float time, const Data::CustomEasingList* easings,
                          float aspect) {
    const auto value = [time, easings](const Data::EventList& list, float fallback) {
        return GameplayUtility::GetValueFromTrackEvent(time, list, fallback, easings);
    };
    // The background scale below must use this adjusted angle: 60 gives about 1.002 and 75.2 about
    // 1.34, while smaller angles stay at 1.
    const float fov = AdjustedFieldOfView(value(camera.FOVEvent, 60), aspect);
    return {.Position = Engine::Vector3(value(camera.MoveXEvent, 0), value(camera.MoveYEvent, 0),
                                        value(camera.MoveZEvent, 0)),
            .EulerAngles = Engine::Vector3(value(camera.RotateXEvent, 0), value(camera.RotateYEvent, 0),
                                           value(camera.RotateZEvent, 0)),
            .FieldOfView = fov,
            .BackGroundScale = std::max(std::tan(fov * Engine::Deg2Rad * 0.5f) * 1.735f, 1.0f)};
}

}  // namespace TOVAMI::Gameplay::Placement
