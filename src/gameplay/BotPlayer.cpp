/*
 * Turns a chart's notes into timed finger gestures and plays them as pointer events beside those
 * of another input source. BotMode picks the timing: exact, shifted, scattered by a seed, or no
 * playing at all. SessionPlacement captures the session's tracks and camera, then computes where a
 * note will be on the screen at a given time. BotPlayer::Poll runs once per frame: it passes the
 * inner source on, builds the plan when a level appears, and has Emit lift, move and press fingers
 * whose times have come. The plan is made once per level manager and is then only walked forward.
 */
#include "gameplay/BotPlayer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <random>
#include <string>

#include "common/NumberText.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "gameplay/CameraManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/NoteControl.h"
#include "gameplay/NoteTypes.h"
#include "gameplay/Placement.h"
#include "gameplay/ProgressManager.h"
#include "gameplay/TrackControl.h"
#include "profile/GlobalSettings.h"

namespace TOVAMI::Gameplay {

using Engine::Matrix4x4;
using Engine::Quaternion;
using Engine::Vector2;
using Engine::Vector3;

// ---- mode ------------------------------------------------------------------------------------

std::optional<BotMode> BotMode::Parse(std::string_view text) {
    // A default-constructed mode is what "perfect" means, so the defaults declared for BotMode
    // decide that mode.
    BotMode mode;
    if (text == "perfect") return mode;
    if (text == "none") {
        mode.Mode = Kind::None;
        return mode;
    }
    constexpr std::string_view offset = "offset:";
    constexpr std::string_view random = "random:";
    if (text.substr(0, offset.size()) == offset) {
        const std::optional<float> ms = Utils::ParseFloat(text.substr(offset.size()));
        // Text that is not a number is refused, and so are infinities and NaN, which would make
        // every planned time meaningless. The value is in milliseconds: "offset:-20" gives -0.02
        // s, so fingers come 20 ms early.
        if (!ms || !std::isfinite(*ms)) return std::nullopt;
        mode.Mode = Kind::Offset;
        mode.OffsetSeconds = *ms / 1000.0f;
        return mode;
    }
    if (text.substr(0, random.size()) == random) {
        const std::string_view digits = text.substr(random.size());
        if (digits.empty()) return std::nullopt;
        std::uint64_t seed = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seed);
        // The digits must be used up to the last one: "random:12x" is refused, as are a sign and a
        // number too large for 64 bits.
        if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        mode.Mode = Kind::Random;
        mode.Seed = seed;
        return mode;
    }
    return std::nullopt;
}

// ---- placement -------------------------------------------------------------------------------

namespace {

// The product of the local placements from `node` up to (not including) `stop`.
void ChainBetween(const Engine::Node* node, const Engine::Node* stop, Matrix4x4& matrix, Quaternion& rotation) {
    // Each step up multiplies the parent's placement on the left, so the result takes a point of
    // the starting node into the frame of `stop`. The rotation is kept apart because it cannot be
    // read cleanly from a matrix that also holds scale. When `stop` is not an ancestor the walk
    // ends at the root.
    matrix = Matrix4x4(1.0f);
    rotation = Engine::IdentityRotation();
    for (const Engine::Node* n = node; n && n != stop; n = n->Parent()) {
        matrix = Engine::TRS(n->LocalPosition(), n->LocalRotation(), n->LocalScale()) * matrix;
        rotation = n->LocalRotation() * rotation;
    }
}

}  // namespace

// Gathers what is needed to compute poses for times other than the present one. Gives nothing
// while there is no level or it has no tracks yet, which lets the caller try again in a later
// frame.
std::optional<SessionPlacement> SessionPlacement::Capture() {
    using Managers::CameraManager;
    using Managers::LevelManager;
    const LevelManager* level = LevelManager::Instance();
    if (!level || level->Tracks().empty()) return std::nullopt;
    const PlaySession& session = level->Session();
    const auto& live = session.Tracks;
    std::vector<TrackPart> tracks;
    tracks.reserve(live.size());
    for (const Controls::TrackControl* track : live) {
        TrackPart part{*track, -1, Matrix4x4(1.0f), Engine::IdentityRotation(), Matrix4x4(1.0f)};
        const Engine::Node& node = track->GetNode();
        const Engine::Node* parent = node.Parent();
        // A track hanging on another track stores that track's index, since the parent moves with
        // time and must be evaluated too. The index is into the session's track order, which
        // tracks_ keeps.
        for (std::size_t j = 0; j < live.size(); ++j)
            if (parent == &live[j]->GetNode()) part.ParentTrack = static_cast<int>(j);
        // Under a parent that is not a track, the parent's world placement at this moment is taken
        // and used for all times. With a track as parent these fields stay identity.
        if (part.ParentTrack < 0 && parent) {
            part.ParentWorld = parent->LocalToWorldMatrix();
            part.ParentRotation = parent->Rotation();
        }
        Quaternion unused;
        ChainBetween(&track->noteTransform, &node, part.NoteFrame, unused);
        tracks.push_back(part);
    }

    std::optional<CameraParts> camera;
    if (const CameraManager* manager = CameraManager::Instance(); manager && manager->_data) {
        camera = CameraParts{};
        camera->Events = *manager->_data;
        const Engine::Camera& target = manager->Parts().targetCamera;
        const Engine::Node& node = target.GetNode();
        // The chain starts at the camera's parent, leaving out the camera's own placement:
        // Camera() puts the evaluated position and rotation there instead. Only the camera's scale
        // is taken from the live node.
        ChainBetween(node.Parent(), &manager->Parts().baseTransform, camera->RigToCamera, camera->RigToCameraRotation);
        camera->LocalScale = node.LocalScale();
        camera->Aspect = target.Aspect();
    }
    const Engine::Screen& screen = Engine::Application::Current().GetScreen();
    // Two aspects are kept apart: the one from the session's ScreenSize goes into evaluating the
    // camera events, while the projection uses the camera's own aspect and the screen's pixel
    // size.
    return SessionPlacement(std::move(tracks), session.CustomEasings(), std::move(camera),
                            static_cast<float>(session.ScreenSize[0]) / static_cast<float>(session.ScreenSize[1]),
                            Vector2(static_cast<float>(screen.Width), static_cast<float>(screen.Height)));
}

// Evaluates the parents first, recursively, then places the track under them for time `t`. The
// depth cap bounds the recursion; at 64 the stored parent placement is used, which is identity for
// a track under a track. `index` must be valid, as it is not checked.
SessionPlacement::Pose SessionPlacement::TrackPose(int index, float t, int depth) const {
    const TrackPart& part = tracks_[static_cast<std::size_t>(index)];
    Pose parent;
    if (part.ParentTrack >= 0 && depth < 64) {
        parent = TrackPose(part.ParentTrack, t, depth + 1);
    } else {
        parent.World = part.ParentWorld;
        parent.Rotation = part.ParentRotation;
    }
    const std::optional<Placement::TrackPose> pose = Placement::EvaluateTrack(part.Track.CurrentData, t, easings_);
    if (!pose) {
        // A track without events keeps its live placement under its parent.
        const Engine::Node& node = part.Track.GetNode();
        return {parent.World * Engine::TRS(node.LocalPosition(), node.LocalRotation(), node.LocalScale()),
                parent.Rotation * node.LocalRotation()};
    }
    const Quaternion rotation = pose->Rotation();
    return {parent.World * Engine::TRS(pose->Position, rotation, Vector3(pose->GlobalScale)),
            parent.Rotation * rotation};
}

Matrix4x4 SessionPlacement::TrackWorld(int track, float time) const { return TrackPose(track, time, 0).World; }

// The scale at `time` from the track's events, or the live NowScale when there are none, matching
// the fallback in TrackPose. AimPoint derives the height of the touch area from it.
float SessionPlacement::TrackScale(int track, float time) const {
    const TrackPart& part = tracks_[static_cast<std::size_t>(track)];
    const std::optional<Placement::TrackPose> pose = Placement::EvaluateTrack(part.Track.CurrentData, time, easings_);
    return pose ? pose->NowScale() : part.Track.NowScale;
}

// Rebuilds the camera for time `t` as rig, then the fixed chain from rig to camera, then the
// evaluated local pose. Without captured camera parts only the screen size is filled in and the
// rest keeps its defaults.
SessionPlacement::CameraView SessionPlacement::Camera(float t) const {
    CameraView view;
    view.ScreenSize = screen_;
    if (!camera_) return view;
    view.Aspect = camera_->Aspect;
    const int binding = camera_->Events.BindingMovementIndex;
    Placement::RigPose rig = Placement::UnboundRig();
    // The binding is a track index; a value outside the list, such as a negative one, leaves the
    // camera on the unbound rig.
    if (binding >= 0 && binding < static_cast<int>(tracks_.size())) {
        const Pose bound = TrackPose(binding, t, 0);
        rig = Placement::RigOnTrack(bound.World, bound.Rotation);
    }
    const Placement::CameraPose local = Placement::EvaluateCamera(camera_->Events, t, easings_, chartAspect_);
    const Quaternion rotation = Engine::Euler(local.EulerAngles);
    const Matrix4x4 world = Engine::TRS(rig.Position, rig.Rotation, rig.Scale) * camera_->RigToCamera *
                            Engine::TRS(local.Position, rotation, camera_->LocalScale);
    // The position comes from the translation column of the full matrix, so scales along the chain
    // count. The rotation is multiplied up separately so that those scales cannot distort it.
    view.Position = Vector3(world[3]);
    view.Rotation = rig.Rotation * camera_->RigToCameraRotation * rotation;
    view.FieldOfView = local.FieldOfView;
    return view;
}

// Perspective projection to pixels, with the depth kept in z. At a field of view of 90 degrees
// tanHalf is 1, so a point 10 ahead and 5 up has ndcY 0.5 and lands at y = 810 on a screen 1080
// high.
Vector3 SessionPlacement::ToScreen(const CameraView& camera, const Vector3& world) {
    const Vector3 local = glm::inverse(camera.Rotation) * (world - camera.Position);
    const float tanHalf = std::tan(camera.FieldOfView * Engine::Deg2Rad * 0.5f);
    // A point level with the camera or behind it has no usable projection and would divide by zero
    // or come out mirrored. Its depth is still returned, and AimPoint rejects it by that. The
    // negated comparisons catch NaN as well.
    if (!(local.z > 0) || !(tanHalf > 0)) return Vector3(0, 0, local.z);
    const float ndcX = local.x / (local.z * tanHalf * camera.Aspect);
    const float ndcY = local.y / (local.z * tanHalf);
    return Vector3((ndcX + 1.0f) * 0.5f * camera.ScreenSize.x, (ndcY + 1.0f) * 0.5f * camera.ScreenSize.y, local.z);
}

// Finds the pixel to touch for `note` at `time`: the head's point in the track's frame, pulled
// inside the touch area, then projected with the camera of the same time. Gives nothing when the
// note's track was not captured or the point is not in front of the camera.
std::optional<Vector2> SessionPlacement::AimPoint(const Controls::NoteControl& note, float time) const {
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        // Tracks are matched by identity, so the note must belong to the session that was
        // captured.
        if (&tracks_[i].Track != &note.Track) continue;
        const int track = static_cast<int>(i);
        const Matrix4x4 world = TrackWorld(track, time);
        const float nowScale = TrackScale(track, time);
        // The head's point in the track's frame, on the plane of its touch area.
        Vector3 local = Engine::MultiplyPoint(
            tracks_[i].NoteFrame, Vector3(note.CurrentData.PositionXOffset, note.CurrentData.PositionYOffset, 0));
        local.z = 0;
        // The touch area compares world lengths with local coordinates; keep inside it with a margin.
        using Controls::TrackControl;
        // a, b and c are the lower left, upper left and upper right corners of the touch area in
        // world space. The side b-c gives its width and a-b its height.
        const Vector3 a = Engine::MultiplyPoint(world, Vector3(-TrackControl::SideOffset, TrackControl::DownOffset, 0));
        const Vector3 b = Engine::MultiplyPoint(world, Vector3(-TrackControl::SideOffset, nowScale + TrackControl::UpOffset, 0));
        const Vector3 c = Engine::MultiplyPoint(world, Vector3(TrackControl::SideOffset, nowScale + TrackControl::UpOffset, 0));
        const float halfWidth = glm::length(b - c) * 0.5f;
        const float yMin = TrackControl::DownOffset;
        const float yMax = glm::length(a - b) + TrackControl::DownOffset;
        // Keeps a fifth of the half width free on each side: with a half width of 2, x stays
        // within -1.6 to 1.6.
        local.x = std::clamp(local.x, -halfWidth * 0.8f, halfWidth * 0.8f);
        // The margin is a quarter of the height but at most 0.3: a height of 4 gives 0.3, a height
        // of 0.8 gives 0.2.
        const float margin = std::min(0.3f, std::max(0.0f, (yMax - yMin) * 0.25f));
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow.
        local.y = std::clamp(local.y, yMin + margin, std::max(yMin + margin, yMax - margin));
        const CameraView camera = Camera(time);
        const Vector3 screen = ToScreen(camera, Engine::MultiplyPoint(world, local));
        if (!(screen.z > 0)) return std::nullopt;
        return Vector2(screen.x, screen.y);
    }
    return std::nullopt;
}

// ---- the player --------------------------------------------------------------------------------

namespace {

// The same limit as the tracks use; it also sizes the per-finger arrays, so ids must be below it.
constexpr int FingerCount = Controls::TrackControl::MaxFingers;
constexpr float TapLength = 0.03f;      // a tap's finger stays down this long
constexpr float DragLead = 0.03f;       // a drag's finger rests from before to after the hit time
constexpr float FlickLead = 0.03f;      // a flick's finger goes down this much before the hit time
// The swing window of a flick, relative to the hit time. For a hit at 10 s the finger goes down at
// 9.97, swings from 9.985 to 10.03 and lifts at 10.045.
constexpr float FlickMoveFrom = -0.015f;
constexpr float FlickMoveTo = 0.03f;
constexpr float FlickUp = 0.045f;
constexpr float HoldRelease = 0.05f;    // after the hold's end
constexpr float ZigZag = 20;            // pixels either side: 40 px of movement per frame
// Spread of the random errors in seconds; draws beyond RandomClamp either way are cut to it, so no
// note is shifted by more than 120 ms.
constexpr double RandomSigma = 0.025;
// Far outside the screen, where no track's touch area reaches.
const Vector2 Parking{-100000.0f, -100000.0f};
constexpr double RandomClamp = 0.12;

// One planned touch. Times are in seconds on the same clock as the notes' HitTime, and Position is
// in screen pixels, fixed for the whole gesture.
struct Gesture {
    float Down = 0;
    float Up = 0;
    float MoveFrom = 0;
    float MoveTo = 0;
    bool Moves = false;
    // Drags and flicks need no beginning touch on their track, and a finger beginning there could
    // take a nearby track's tap note early: they go down off the screen and move onto the note.
    bool Parked = false;
    Vector2 Position{0};
};

// A finger that is down for an entry of the plan. Gesture is an index into Plan, so the plan must
// not be reordered or cleared while entries are live.
struct Active {
    std::size_t Gesture = 0;
    int Finger = 0;
    long long DownFrame = 0;
    // The side of the last swing. It starts false, for left, which agrees with a flick's first
    // position on the note, so the first swing goes right across the full width.
    bool Right = false;
    bool OnNote = false;  // a parked finger has moved onto its note
};

}  // namespace

struct BotPlayer::Impl {
    BotMode Mode;
    // May be null, and is not deleted here, so it has to outlive the player.
    Engine::IInputSource* Inner = nullptr;
    bool Planned = false;
    std::size_t Unreachable = 0;
    std::vector<Gesture> Plan;
    // The first entry of Plan that has not gone down yet; the entries before it are live or
    // finished.
    std::size_t Next = 0;
    std::vector<Active> Live;
    std::array<long long, FingerCount> FreeFrom{};   // a finger may go down from this frame on
    std::array<bool, FingerCount> Busy{};            // ours, or the inner source's
    long long Frame = 0;
    // The level manager the plan was made for (a new scene's may sit at the same address).
    Engine::WeakRef<const Managers::LevelManager> Session;
    double LastRealtime = -1;
    // Length of the latest frame in seconds; zero until two polls with rising times have been
    // seen.
    double FrameDelta = 0;

    void MakePlan(float frameDelta);
    void Emit(Engine::InputEvents& into, float now, float half);
    void TrackInner(const Engine::InputEvents& into, std::size_t first);
};

BotPlayer::BotPlayer(BotMode mode, Engine::IInputSource* inner) : impl_(std::make_unique<Impl>()) {
    impl_->Mode = mode;
    impl_->Inner = inner;
    impl_->Live.reserve(FingerCount);
}

BotPlayer::~BotPlayer() = default;

// Counts the whole plan, including gestures already played, because entries stay in Plan until a
// new level replaces it.
std::size_t BotPlayer::PlannedCount() const { return impl_->Plan.size(); }
std::size_t BotPlayer::UnreachableCount() const { return impl_->Unreachable; }

// Makes one gesture for each reachable real note and sorts them by the time the finger goes down.
// Leaves Planned false when nothing could be captured, so that Poll calls it again next frame.
// Unreachable is added to but not reset here; Poll clears it for a new level.
void BotPlayer::Impl::MakePlan(float frameDelta) {
    const std::optional<SessionPlacement> placement = SessionPlacement::Capture();
    if (!placement) return;
    Planned = true;
    const PlaySession& session = Managers::LevelManager::Instance()->Session();
    const int rate = std::max(1, Global::GlobalSettings::CurrentSettings().TargetFrameRate);
    // A click touched in one frame is judged in the next with one frame of the setting taken off.
    const float clickShift = 1.0f / static_cast<float>(rate) - frameDelta;
    std::mt19937_64 random(Mode.Seed);
    std::normal_distribution<double> error(0.0, RandomSigma);

    Plan.clear();
    for (const Controls::TrackControl* track : session.Tracks) {
        for (const auto& control : track->Notes) {
            const Controls::NoteControl& note = *control;
            if (note.IsFake()) continue;
            float shift = 0;
            if (Mode.Mode == BotMode::Kind::Offset) shift = Mode.OffsetSeconds;
            // One error is drawn per real note before its gesture or position is looked at. A note
            // skipped further down therefore still uses up its draw, and the errors of the notes
            // after it do not change.
            if (Mode.Mode == BotMode::Kind::Random)
                shift = static_cast<float>(std::clamp(error(random), -RandomClamp, RandomClamp));
            const float hit = note.HitTime + shift;
            Gesture g;
            switch (NoteTypes::RoleOf(note.CurrentData).Gesture) {
                case NoteGesture::TimedTap:
                    g.Down = hit + clickShift;
                    g.Up = g.Down + TapLength;
                    break;
                case NoteGesture::Tap:
                    g.Down = hit;
                    g.Up = hit + TapLength;
                    break;
                case NoteGesture::Hold:
                    g.Down = hit;
                    g.Up = hit + note.HoldTime + HoldRelease;
                    break;
                case NoteGesture::Rest:
                    // The extra frame is for the parking: the finger goes down off the screen and
                    // reaches the note only in the next frame. At 60 frames per second and a hit
                    // at 10 s it goes down at about 9.953 and is on the note at about 9.97.
                    g.Down = hit - DragLead - frameDelta;
                    g.Up = hit + DragLead;
                    g.Parked = true;
                    break;
                case NoteGesture::Flick:
                    g.Down = hit - FlickLead;
                    g.Parked = true;
                    g.MoveFrom = hit + FlickMoveFrom;
                    g.MoveTo = hit + FlickMoveTo;
                    g.Up = hit + FlickUp;
                    g.Moves = true;
                    break;
                case NoteGesture::None: continue;  // can never be judged
            }
            // Aims at the shifted time, since the track and camera may have moved between the
            // note's own time and the moment the finger is there.
            const std::optional<Vector2> point = placement->AimPoint(note, hit);
            if (!point) {
                ++Unreachable;
                continue;
            }
            g.Position = *point;
            Plan.push_back(g);
        }
    }
    // Emit stops at the first entry that is still in the future, so the plan has to be in order of
    // Down. The stable sort keeps chords in track order, which makes finger assignment repeatable.
    std::stable_sort(Plan.begin(), Plan.end(), [](const Gesture& a, const Gesture& b) { return a.Down < b.Down; });
    if (Unreachable > 0)
        Engine::Log::Warning("Bot: " + std::to_string(Unreachable) + " notes are not in front of the camera");
}

void BotPlayer::Impl::TrackInner(const Engine::InputEvents& into, std::size_t first) {
    // Starts at `first` to look only at what the inner source has just added; events before that
    // were in the list already.
    for (std::size_t i = first; i < into.Pointers.size(); ++i) {
        const Engine::PointerEvent& e = into.Pointers[i];
        // Ids outside the range would index past the arrays, and the bot does not use them either.
        if (e.FingerId < 0 || e.FingerId >= FingerCount) continue;
        const auto finger = static_cast<std::size_t>(e.FingerId);
        if (e.Action == Engine::PointerAction::Down) Busy[finger] = true;
        if (e.Action == Engine::PointerAction::Up || e.Action == Engine::PointerAction::Cancel) {
            Busy[finger] = false;
            FreeFrom[finger] = Frame + 1;
        }
    }
}

// Sends the events due in this frame. An event counts as due up to `half` a frame ahead, so it
// falls into the frame nearest its time: at 60 frames per second, a lift at 10.030 goes out in the
// frame at 10.025. Lifts come before new presses, but a finger lifted here is held back until the
// next frame.
void BotPlayer::Impl::Emit(Engine::InputEvents& into, float now, float half) {
    // Lifts and moves of the fingers that are down.
    for (std::size_t i = 0; i < Live.size();) {
        Active& a = Live[i];
        const Gesture& g = Plan[a.Gesture];
        if (Frame <= a.DownFrame) {
            ++i;
            continue;
        }
        if (g.Up <= now + half) {
            into.Pointers.push_back({a.Finger, Engine::PointerAction::Up, g.Position});
            Busy[static_cast<std::size_t>(a.Finger)] = false;
            FreeFrom[static_cast<std::size_t>(a.Finger)] = Frame + 1;  // never down again in this frame
            // The last entry takes the place of the removed one, so `i` stays put to visit it; the
            // order of Live does not matter.
            Live[i] = Live.back();
            Live.pop_back();
            continue;
        }
        // First step of a parked finger: onto the note, or to the left of it for a flick. It uses
        // up this frame's move, so the swings begin a frame later at the earliest.
        if (g.Parked && !a.OnNote) {
            a.OnNote = true;
            const Vector2 position = g.Moves ? g.Position - Vector2(ZigZag, 0) : g.Position;
            into.Pointers.push_back({a.Finger, Engine::PointerAction::Move, position});
            ++i;
            continue;
        }
        // True when the frame's span, half a frame either side of `now`, overlaps the swing
        // window, so a frame longer than the window does not miss it.
        if (g.Moves && g.MoveFrom <= now + half && now - half <= g.MoveTo) {
            a.Right = !a.Right;
            const Vector2 position = g.Position + Vector2(a.Right ? ZigZag : -ZigZag, 0);
            into.Pointers.push_back({a.Finger, Engine::PointerAction::Move, position});
        }
        ++i;
    }
    // New fingers, in the order of their times.
    while (Next < Plan.size() && Plan[Next].Down <= now + half) {
        // From the highest id down: the mouse and a touch screen's first fingers take the low ids,
        // so a player can still use the pause button and the panel while the bot plays.
        int finger = -1;
        for (int f = FingerCount - 1; f >= 0 && finger < 0; --f)
            if (!Busy[static_cast<std::size_t>(f)] && FreeFrom[static_cast<std::size_t>(f)] <= Frame) finger = f;
        // Next is not advanced, so the gesture is kept and goes down late, as soon as a finger is
        // free.
        if (finger < 0) break;  // every finger is down: wait for one
        const Gesture& g = Plan[Next];
        // A moving touch starts to one side so that every move covers the full swing.
        const Vector2 position = g.Parked ? Parking : g.Moves ? g.Position - Vector2(ZigZag, 0) : g.Position;
        into.Pointers.push_back({finger, Engine::PointerAction::Down, position});
        Busy[static_cast<std::size_t>(finger)] = true;
        Live.push_back({Next, finger, Frame, false, false});
        ++Next;
    }
}

void BotPlayer::Poll(double realtime, Engine::InputEvents& into) {
    Impl& m = *impl_;
    const std::size_t first = into.Pointers.size();
    // The inner source is read in every mode and before any level exists, so the player's own
    // input always passes through.
    if (m.Inner) m.Inner->Poll(realtime, into);
    ++m.Frame;
    // Has to come before Emit, so that a finger the inner source pressed in this very frame is not
    // taken for a note.
    m.TrackInner(into, first);
    // A repeated or backward time keeps the previous length instead of giving a zero or negative
    // frame.
    if (m.LastRealtime >= 0 && realtime > m.LastRealtime) m.FrameDelta = realtime - m.LastRealtime;
    m.LastRealtime = realtime;
    if (m.Mode.Mode == BotMode::Kind::None) return;

    const Managers::ProgressManager* progress = Managers::ProgressManager::Instance();
    const Managers::LevelManager* level = Managers::LevelManager::Instance();
    if (!progress || !level) return;
    // The lifts read their positions from the old plan, so they must be sent before it is cleared.
    if (!m.Session.Is(level)) {
        // A new scene (a restart): plan again; fingers of the old one are lifted where they are.
        for (const Active& a : m.Live) {
            into.Pointers.push_back({a.Finger, Engine::PointerAction::Up, m.Plan[a.Gesture].Position});
            m.Busy[static_cast<std::size_t>(a.Finger)] = false;
            m.FreeFrom[static_cast<std::size_t>(a.Finger)] = m.Frame + 1;
        }
        m.Live.clear();
        m.Plan.clear();
        m.Next = 0;
        m.Unreachable = 0;
        m.Planned = false;
        m.Session = level;
    }
    if (!m.Planned) {
        const int rate = std::max(1, Global::GlobalSettings::CurrentSettings().TargetFrameRate);
        // Before a frame length has been measured, the length implied by the frame rate setting
        // stands in for it.
        const float delta = m.FrameDelta > 0 ? static_cast<float>(m.FrameDelta) : 1.0f / static_cast<float>(rate);
        m.MakePlan(delta);
        if (!m.Planned) return;
    }
    // Planning happens above this check, so the plan can be ready before play starts. While the
    // session is not playing nothing is sent, and fingers already down stay down.
    if (!level->Session().IsPlaying()) return;
    const float now = progress->PredictNowTime();
    const float half = static_cast<float>(m.FrameDelta) * 0.5f;
    m.Emit(into, now, half);
}

}  // namespace TOVAMI::Gameplay
