/*
 * Builds keyed clips and plays them over unscaled time. The helpers such as Scale, Move and Tint
 * end in Track, which pairs a setter with its keys; Sample then writes each track that has keys
 * for one moment. The animator owns its clips, and Play and Update drive the current one through
 * Sample. Setters hold bare pointers to their targets, so the targets must live as long as the
 * clip is sampled.
 */
#include "engine/ui/Animator.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Group.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace TOVAMI::Engine::UI {

HudClip& HudClip::Track(Setter setter, std::vector<HudKey> keys) {
    tracks_.push_back({std::move(setter), std::move(keys)});
    return *this;
}

HudClip& HudClip::Scale(Node& node, std::vector<HudKey> keys) {
    Node* n = &node;
    return Track([n](const Vector4& v) { n->SetLocalScale(Vector3(v.x, v.x, 1)); }, std::move(keys));
}

HudClip& HudClip::ScaleXY(Node& node, std::vector<HudKey> keys) {
    Node* n = &node;
    return Track([n](const Vector4& v) { n->SetLocalScale(Vector3(v.x, v.y, 1)); }, std::move(keys));
}

HudClip& HudClip::Alpha(Graphic& graphic, std::vector<HudKey> keys) {
    Graphic* g = &graphic;
    return Track([g](const Vector4& v) { g->SetAlpha(v.x); }, std::move(keys));
}

HudClip& HudClip::Alpha(CanvasGroup& group, std::vector<HudKey> keys) {
    CanvasGroup* g = &group;
    return Track([g](const Vector4& v) { g->SetAlpha(v.x); }, std::move(keys));
}

HudClip& HudClip::Tint(Graphic& graphic, std::vector<HudKey> keys) {
    Graphic* g = &graphic;
    return Track([g](const Vector4& v) { g->SetColor(Color(v)); }, std::move(keys));
}

HudClip& HudClip::Move(RectTransform& rect, std::vector<HudKey> keys) {
    RectTransform* r = &rect;
    return Track([r](const Vector4& v) { r->SetAnchoredPosition({v.x, v.y}); }, std::move(keys));
}

HudClip& HudClip::Spacing(Text& text, std::vector<HudKey> keys) {
    Text* t = &text;
    return Track([t](const Vector4& v) { t->SetLetterSpacing(v.x); }, std::move(keys));
}

void HudClip::Sample(float time) const {
    for (const TrackData& track : tracks_) {
        const std::vector<HudKey>& keys = track.Keys;
        if (keys.empty()) continue;
        if (time <= keys.front().Time) {
            track.Set(keys.front().Value);
            continue;
        }
        if (time >= keys.back().Time) {
            track.Set(keys.back().Value);
            continue;
        }
        // Here the time lies strictly between the first and last key, so the search stops inside
        // the list. Keys that share a time are stepped over together, which makes the value jump
        // to the last of them.
        std::size_t next = 1;
        while (keys[next].Time <= time) ++next;
        const HudKey& from = keys[next - 1];
        const HudKey& to = keys[next];
        const float span = to.Time - from.Time;
        const float t = span > 0 ? (time - from.Time) / span : 1.0f;
        // The key being approached supplies the easing, and an empty one means linear: from 10 at
        // 1 s to 20 at 3 s, time 1.5 gives t = 0.25 and the value 12.5.
        const float eased = to.Ease ? to.Ease(t) : t;
        track.Set(from.Value + (to.Value - from.Value) * eased);
    }
}

HudClip& HudAnimator::AddClip(std::string name, float length) {
    // Held by pointer so that returned references and current_ stay valid when clips_ grows.
    clips_.push_back(std::make_unique<HudClip>(std::move(name), length));
    return *clips_.back();
}

const HudClip* HudAnimator::FindClip(std::string_view name) const {
    for (const auto& clip : clips_)
        if (clip->Name() == name) return clip.get();
    return nullptr;
}

void HudAnimator::Play(std::string_view name) { Play(FindClip(name)); }

void HudAnimator::Play(const HudClip* clip) {
    if (!clip) return;
    current_ = clip;
    time_ = 0;
    playing_ = true;
    ++playCount_;
    clip->Sample(0);
}

void HudAnimator::Update() {
    if (!playing_ || !current_) return;
    time_ += App().GetTime().UnscaledDeltaTime();
    const float length = current_->Length();
    // Capped so that the last frame lands exactly on the end: with length 0.5, a time of 0.51
    // samples 0.5.
    current_->Sample(std::min(time_, length));
    if (time_ < length) return;
    playing_ = false;
    if (current_->HidesAtEnd()) GetNode().SetActive(false);
}

}  // namespace TOVAMI::Engine::UI
