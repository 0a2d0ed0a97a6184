#pragma once
// Keyed clips for UI parts (pops, banners, fades) and a small player that plays one clip at a time,
// keyed by name like an animator's states.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/InplaceFunction.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Tween.h"

namespace TOVAMI::Engine::UI {

class CanvasGroup;
class Graphic;
class RectTransform;
class Text;

// One key of a clip track: at `Time` seconds the property is `Value` (a float is in x); the
// segment that ends at this key eases with `Ease`.
struct HudKey {
    HudKey(float time, float value, EaseFunction ease = Engine::Ease::OutSine)
        : Time(time), Value(value, 0, 0, 0), Ease(ease) {}
    HudKey(float time, const Vector4& value, EaseFunction ease = Engine::Ease::OutSine)
        : Time(time), Value(value), Ease(ease) {}
    float Time;
    Vector4 Value;
    EaseFunction Ease;
};

// A short timeline for HUD parts (pops, banners, fades): keyed tracks, each driving one property
// through a setter. Sampling is a pure function of time, so rewinding and skipping run the same
// code. Built once with the scene; sampling allocates nothing.
class HudClip {
public:
    using Setter = InplaceFunction<void(const Vector4&)>;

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
    HudClip& Scale(Node& node, std::vector<HudKey> keys);
    // A node's x and y scale from the keys' x and y.
    HudClip& ScaleXY(Node& node, std::vector<HudKey> keys);
    HudClip& Alpha(Graphic& graphic, std::vector<HudKey> keys);
    HudClip& Alpha(CanvasGroup& group, std::vector<HudKey> keys);
    HudClip& Tint(Graphic& graphic, std::vector<HudKey> keys);
    // Anchored position from the keys' x and y.
    HudClip& Move(RectTransform& rect, std::vector<HudKey> keys);
    HudClip& Spacing(Text& text, std::vector<HudKey> keys);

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
class HudAnimator final : public Component {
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

}  // namespace TOVAMI::Engine::UI
