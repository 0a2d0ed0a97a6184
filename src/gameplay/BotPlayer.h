#pragma once
// A scripted player for tests and chart authors. It is an input source, not an autoplay switch:
// from the live tracks and camera it works out where each note will be on screen at its hit time
// and sends touches through the input layer, so every judgement takes the real touch path.
//
//   perfect        every note at its time
//   none           no touches at all
//   offset:MS      every touch MS milliseconds late (negative: early)
//   random:SEED    timing errors drawn from a seeded generator

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/ChartData.h"
#include "engine/Input.h"
#include "engine/Math.h"

namespace TOVAMI::Gameplay::Controls {
class NoteControl;
class TrackControl;
}  // namespace TOVAMI::Gameplay::Controls

namespace TOVAMI::Gameplay {

struct BotMode {
    enum class Kind { Perfect, None, Offset, Random };
    Kind Mode = Kind::Perfect;
    float OffsetSeconds = 0;
    std::uint64_t Seed = 0;

    // "perfect", "none", "offset:70", "random:42"; none for anything else.
    static std::optional<BotMode> Parse(std::string_view text);
};

// Where the live session's tracks and camera will be at any chart time: the shared placement
// functions over the live scene's fixed parts (level root, track templates, camera rig). Valid
// while the captured session lives.
class SessionPlacement {
public:
    // Where the camera sees from, and what it projects onto.
    struct CameraView {
        Engine::Vector3 Position{0};
        Engine::Quaternion Rotation{1, 0, 0, 0};
        float FieldOfView = 60;  // vertical, degrees
        float Aspect = 1;
        Engine::Vector2 ScreenSize{1920, 1080};
    };

    // The live session's tracks and camera; none while they do not exist yet.
    static std::optional<SessionPlacement> Capture();

    // The track's local-to-world matrix at chart time `time`.
    Engine::Matrix4x4 TrackWorld(int track, float time) const;
    // The track's visible length (scale product × 10) at `time`.
    float TrackScale(int track, float time) const;
    CameraView Camera(float time) const;
    // Screen pixels (origin bottom-left) and z = depth in front of the camera.
    static Engine::Vector3 ToScreen(const CameraView& camera, const Engine::Vector3& world);

    // The screen point to touch for `note` at `time`: its head's point on its track (height 0 at
    // its hit time), moved inside the track's touch area when the note's offset lies outside it.
    // None when that point is not in front of the camera.
    std::optional<Engine::Vector2> AimPoint(const Controls::NoteControl& note, float time) const;

private:
    struct TrackPart {
        const Controls::TrackControl& Track;
        int ParentTrack;                      // bound to this track, else -1
        Engine::Matrix4x4 ParentWorld;        // the fixed parent (level root) otherwise
        Engine::Quaternion ParentRotation;
        Engine::Matrix4x4 NoteFrame;          // noteTransform in the track's frame
    };
    struct Pose {
        Engine::Matrix4x4 World{1.0f};
        Engine::Quaternion Rotation{1, 0, 0, 0};
    };
    // The fixed parts of the camera: the nodes between the rig and the camera's, the camera
    // node's own scale, its aspect.
    struct CameraParts {
        Data::CameraData Events;
        Engine::Matrix4x4 RigToCamera{1.0f};
        Engine::Quaternion RigToCameraRotation{1, 0, 0, 0};
        Engine::Vector3 LocalScale{1};
        float Aspect = 1;
    };

    SessionPlacement(std::vector<TrackPart> tracks, const Data::CustomEasingList* easings,
                     std::optional<CameraParts> camera, float chartAspect, Engine::Vector2 screen)
        : tracks_(std::move(tracks)),
          easings_(easings),
          camera_(std::move(camera)),
          chartAspect_(chartAspect),
          screen_(screen) {}
    Pose TrackPose(int track, float time, int depth) const;

    std::vector<TrackPart> tracks_;
    const Data::CustomEasingList* easings_;  // the chart's
    std::optional<CameraParts> camera_;      // none before the camera has the chart's events
    float chartAspect_;                      // the aspect the session's camera keeps its view for
    Engine::Vector2 screen_;
};

class BotPlayer final : public Engine::IInputSource {
public:
    // `inner` keeps delivering its own events (a real mouse, a script); may be null.
    BotPlayer(BotMode mode, Engine::IInputSource* inner);
    ~BotPlayer() override;

    void Poll(double realtime, Engine::InputEvents& into) override;

    // Touch gestures planned (0 before the session's tracks exist) and notes it could not aim at.
    std::size_t PlannedCount() const;
    std::size_t UnreachableCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace TOVAMI::Gameplay
