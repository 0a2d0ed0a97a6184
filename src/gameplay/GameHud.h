#pragma once
// The game scene's HUD and pause panel: title and difficulty badge, progress bar, score, combo and
// accuracy, the "ready" and completion animations, the pause button, the countdown and the panel
// over the blurred capture of the frame; and the small clip player that animates them.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/InplaceFunction.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/Tween.h"

namespace TOVAMI::Engine::UI {
class CanvasGroup;
class Graphic;
class RectTransform;
class Text;
}  // namespace TOVAMI::Engine::UI

namespace TOVAMI::Gameplay::Managers {
class LevelManager;
class ScoreManager;
class StateManager;
}  // namespace TOVAMI::Gameplay::Managers

namespace TOVAMI::Gameplay {

// ---- clips --------------------------------------------------------------------------------------

// One key of a clip track: at `Time` seconds the property is `Value` (a float is in x); the
// segment that ends at this key eases with `Ease`.
struct HudKey {
    HudKey(float time, float value, Engine::EaseFunction ease = Engine::Ease::OutSine)
        : Time(time), Value(value, 0, 0, 0), Ease(ease) {}
    HudKey(float time, const Engine::Vector4& value, Engine::EaseFunction ease = Engine::Ease::OutSine)
        : Time(time), Value(value), Ease(ease) {}
    float Time;
    Engine::Vector4 Value;
    Engine::EaseFunction Ease;
};

// A short timeline for HUD parts (pops, banners, fades): keyed tracks, each driving one property
// through a setter. Sampling is a pure function of time, so rewinding and skipping run the same
// code. Built once with the scene; sampling allocates nothing.
class HudClip {
public:
    using Setter = Engine::InplaceFunction<void(const Engine::Vector4&)>;

    HudClip(std::string name, float length) : name_(std::move(name)), length_(length) {}

    const std::string& Name() const { return name_; }
    // Seconds; the clip holds its last values after it.
    float Length() const { return length_; }
    // Whether the player hides its node when the clip ends.
    bool HidesAtEnd() const { return hideAtEnd_; }
    HudClip& HideAtEnd(bool hide = true) {
        hideAtEnd_ = hide;
        return *this;
    }

    // Keys must be in time order.
    HudClip& Track(Setter setter, std::vector<HudKey> keys);
    // A node's uniform scale (x and y).
    HudClip& Scale(Engine::Node& node, std::vector<HudKey> keys);
    // A node's x and y scale from the keys' x and y.
    HudClip& ScaleXY(Engine::Node& node, std::vector<HudKey> keys);
    HudClip& Alpha(Engine::UI::Graphic& graphic, std::vector<HudKey> keys);
    HudClip& Alpha(Engine::UI::CanvasGroup& group, std::vector<HudKey> keys);
    HudClip& Tint(Engine::UI::Graphic& graphic, std::vector<HudKey> keys);
    // Anchored position from the keys' x and y.
    HudClip& Move(Engine::UI::RectTransform& rect, std::vector<HudKey> keys);
    HudClip& Spacing(Engine::UI::Text& text, std::vector<HudKey> keys);

    // Sets every track to its value at `time` seconds.
    void Sample(float time) const;

private:
    struct TrackData {
        Setter Set;
        std::vector<HudKey> Keys;
    };
    std::string name_;
    float length_;
    bool hideAtEnd_ = false;
    std::vector<TrackData> tracks_;
};

// Plays one clip at a time on HUD parts, keyed by the clip's name like an animator's states.
// Real (unscaled) time. Playing a clip samples its first frame at once.
class HudAnimator final : public Engine::Component {
public:
    // A new clip owned by the animator (build time only).
    HudClip& AddClip(std::string name, float length);
    // The clip called `name`, or null.
    const HudClip* FindClip(std::string_view name) const;

    // Rewinds the clip called `name` to its start and plays it; an unknown name does nothing.
    void Play(std::string_view name);
    void Play(const HudClip* clip);
    // Stops where it is.
    void Stop() { playing_ = false; }

    const HudClip* Current() const { return current_; }
    // The name of the clip last played, empty before any.
    std::string_view StateName() const { return current_ ? std::string_view(current_->Name()) : std::string_view(); }
    bool IsPlaying() const { return playing_; }
    float Time() const { return time_; }
    // Clips started since the scene was built.
    int PlayCount() const { return playCount_; }

protected:
    void Update() override;

private:
    std::vector<std::unique_ptr<HudClip>> clips_;
    const HudClip* current_ = nullptr;
    float time_ = 0;
    int playCount_ = 0;
    bool playing_ = false;
};

// Names of the clips the managers play.
namespace HudClips {
inline constexpr std::string_view ComboAdd = "ComboAdd";
inline constexpr std::string_view ComboFail = "ComboFail";
inline constexpr std::string_view CompleteAp = "CompleteAllPrecise";
inline constexpr std::string_view CompleteFc = "CompleteFullCombo";
inline constexpr std::string_view CompleteAc = "CompleteAllClear";
inline constexpr std::string_view Ready = "Ready";
inline constexpr std::string_view CountdownTick = "CountdownTick";
}  // namespace HudClips

// ---- building -------------------------------------------------------------------------------------

// Builds the HUD under `hud` (the canvas's safe area) and the pause panel under `canvas`, and wires
// them into the managers.
void BuildGameHud(Engine::Scene& scene, Engine::Node& canvas, Engine::Node& hud, Managers::LevelManager& level,
                  Managers::StateManager& state, Managers::ScoreManager& score);

}  // namespace TOVAMI::Gameplay
