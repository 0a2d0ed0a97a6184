#include "gameplay/TrackControl.h"

#include <algorithm>

#include "chart/GameplayUtility.h"
#include "gameplay/NoteControl.h"
#include "gameplay/ProgressManager.h"

namespace TOVAMI::Gameplay::Controls {

using Managers::ProgressManager;
using Utils::GameplayUtility;

TrackControl::TrackControl() = default;
TrackControl::~TrackControl() = default;

void TrackControl::UpdateTrackEvents() {
    if (!CurrentData || !CurrentData->EventLayers) return;
    const float t = ProgressManager::NowTime;
    const Data::CustomEasingList* easings = CustomEasings;
    const auto value = [t, easings](const Data::EventList& list, float fallback) {
        return GameplayUtility::GetValueFromTrackEvent(t, list, fallback, easings);
    };

    float moveX = 0, moveY = 0, moveZ = 0;
    float rotateX = 0, rotateY = 0, rotateZ = 0;
    float alpha = 0;
    float scale = 1, globalScale = 1;
    for (const Data::EventLayerData& layer : *CurrentData->EventLayers) {
        moveX = moveX + value(layer.MoveXEvent, 0);
        moveY = moveY + value(layer.MoveYEvent, 0);
        moveZ = moveZ + value(layer.MoveZEvent, 0);
        rotateX = rotateX + value(layer.RotateXEvent, 0);
        rotateY = rotateY + value(layer.RotateYEvent, 0);
        rotateZ = rotateZ + value(layer.RotateZEvent, 0);
        scale = scale * value(layer.ScaleEvent, 1);
        alpha = alpha + value(layer.AlphaEvent, 0);
        globalScale = globalScale * value(layer.GlobalScaleEvent, 1);
        // The judgement scale and offset events change nothing, so they are not evaluated.
    }

    NowScale = scale * 10;
    if (trackApplique)
        trackApplique->PropertyBlock().SetFloat(ShaderIdClip, std::clamp(NowScale / 3.65f, 0.0f, 1.0f));

    alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (alpha <= 0.001f || NowScale <= 0.01f) {
        if (_isActive) SetRenderersActive(false);
    } else {
        if (!_isActive) SetRenderersActive(true);
        const float c = IsTouching ? 1.0f : 0.85f;
        const Engine::Color color(c, c, c, alpha);
        for (Engine::MeshRenderer* renderer : {trackBody, trackBottom, trackLine, trackApplique})
            if (renderer) renderer->PropertyBlock().SetColor(ShaderIdColor, color);
    }

    GetNode().SetLocalPlacement(Engine::Vector3(moveX, moveY, moveZ),
                                Engine::Euler(Engine::Vector3(rotateX, rotateY, rotateZ)),
                                Engine::Vector3(globalScale));
    if (center) center->SetLocalScale(Engine::Vector3(1, scale, 1));

    NowDistance = GetDistance(t);
}

void TrackControl::UpdateNotes() {
    const float now = ProgressManager::NowTime;
    if (now < lastNotesTime_) firstLiveNote_ = 0;
    lastNotesTime_ = now;

    while (firstLiveNote_ < Notes.size() && Notes[firstLiveNote_]->IsFinished()) ++firstLiveNote_;
    for (std::size_t i = firstLiveNote_; i < Notes.size(); ++i) Notes[i]->OnUpdate();
}

float TrackControl::GetDistance(float time) const {
    if (!CurrentData || !CurrentData->EventLayers) return 0;
    float distance = 0;
    for (const Data::EventLayerData& layer : *CurrentData->EventLayers)
        distance = distance + GameplayUtility::GetLayerDistance(time, layer);
    return distance;
}

std::array<Engine::Vector3, 4> TrackControl::JudgePoints() const {
    const Engine::Node& node = GetNode();
    const float top = NowScale + UpOffset;
    return {node.TransformPoint(Engine::Vector3(-SideOffset, DownOffset, 0)),
            node.TransformPoint(Engine::Vector3(-SideOffset, top, 0)),
            node.TransformPoint(Engine::Vector3(SideOffset, top, 0)),
            node.TransformPoint(Engine::Vector3(SideOffset, DownOffset, 0))};
}

void TrackControl::SetRenderersActive(bool active) {
    _isActive = active;
    for (Engine::MeshRenderer* renderer : {trackBody, trackBottom, trackLine, trackApplique})
        if (renderer) renderer->SetEnabled(active);
}

}  // namespace TOVAMI::Gameplay::Controls
