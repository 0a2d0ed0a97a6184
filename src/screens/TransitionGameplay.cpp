/*
 * Fills and animates the loading card of a level. Init writes the texts and picture and puts the
 * parts at their starting places, AnimationIn slides them in and starts the loading points, and
 * AnimationOut slides them back and stops the points when the slide's time is up. Both directions
 * share Slide, which kills the previous tweens first so that two slides don't drive the same
 * parts.
 */
#include "screens/TransitionGameplay.h"

#include <array>

#include "common/GameTheme.h"
#include "common/TweenHelper.h"
#include "engine/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "localisation/LanguageManager.h"
#include "profile/LevelData.h"
#include "profile/LevelDataHelper.h"
#include "screens/TransitionManager.h"

namespace TOVAMI::GameUI {

using Data::LevelDataHelper;
using Language::LanguageManager;
using Utils::TweenHelper;

namespace {

std::string_view DifficultyName(Data::LevelHarder harder) {
    switch (harder) {
        case Data::LevelHarder::Easy:
            return "Easy";
        case Data::LevelHarder::Parallel:
            return "Parallel";
        case Data::LevelHarder::Rhythm:
            return "Rhythm";
        case Data::LevelHarder::Havoc:
            return "Havoc";
        case Data::LevelHarder::Error:
            return "Error";
        case Data::LevelHarder::Test:
            return "Test";
        case Data::LevelHarder::None:
            break;
    }
    return "None";
}

// The entry of a per-difficulty array; a short array gives the default rather than a card that
// cannot show.
template <class T>
T ByIndex(const std::vector<T>& values, std::int32_t index, T fallback) {
    // The sign test must come before the cast, which would turn -1 into a huge size. With two
    // values, index 2 gives the fallback.
    return index >= 0 && static_cast<std::size_t>(index) < values.size()
               ? values[static_cast<std::size_t>(index)]
               : fallback;
}

}  // namespace

std::string TransitionGameplay::LevelHarderText(const Data::LevelData& data) {
    const std::int32_t index = LevelDataHelper::Index(data.UsingLevelHarder);
    return std::string(DifficultyName(data.UsingLevelHarder)) + " " +
           LevelDataHelper::GetDifficultyName(ByIndex(data.levelDifficulty, index, -1.0f));
}

void TransitionGameplay::Init(const std::shared_ptr<Data::LevelData>& data) {
    const Parts& p = *parts_;
    // Cancelled even when data is null, so that a slower load for the previous level can't put its
    // picture on this card.
    illustrationLoad_.Cancel();
    if (data) {
        const std::int32_t index = LevelDataHelper::Index(data->UsingLevelHarder);
        p.illustration.SetTexture(data->UsingIllustration);
        if (!data->UsingIllustration) illustrationLoad_ = Run(ShowIllustration(data));
        p.musicName.SetText(data->musicName);
        if (p.musicNameRoll) p.musicNameRoll->Restart();
        p.composerName.SetText(LanguageManager::Translate("basic.composer") + ": " + data->composerName);
        p.illustratorName.SetText(LanguageManager::Translate("basic.illustrator") + ": " +
                                  data->illustratorName);
        p.charterName.SetText(LanguageManager::Translate("basic.charter") + ": " +
                              ByIndex(data->charterName, index, std::string()));
        p.levelHarder.SetText(LevelHarderText(*data));
        if (p.levelHarderBadge) {
            // The clamp keeps the lookup within entries 0 to 4: an index of 5 takes colour 4, and
            // -1 takes colour 0.
            const Engine::Color colour =
                Palette::Difficulty[static_cast<std::size_t>(std::clamp(index, 0, 4))];
            p.levelHarderBadge->SetColor(colour);
        }
    }
    // Reached with null data too: the old texts stay, but the parts still go back to their start.
    // The sides move only in x and the bottom only in y, keeping the other coordinate.
    p.backGround.SetAlpha(0);
    p.character.SetAlpha(0);
    p.leftTrans.SetAnchoredPosition({LeftOri, p.leftTrans.AnchoredPosition().y});
    p.rightTrans.SetAnchoredPosition({RightOri, p.rightTrans.AnchoredPosition().y});
    p.bottomTrans.SetAnchoredPosition({p.bottomTrans.AnchoredPosition().x, BottomOri});
}

// Taking the pointer by value keeps the level alive across the waits. The result is stored in the
// level, so a later Init with it finds the picture and skips the load.
Engine::Task<> TransitionGameplay::ShowIllustration(std::shared_ptr<Data::LevelData> data) {
    auto picture = co_await Engine::Resources::LoadAsync<Engine::Texture>(data->PathBase() + "/Illustration");
    if (!picture)
        picture =
            co_await Engine::Resources::LoadAsync<Engine::Texture>(LevelDataHelper::PlaceholderIllustration);
    data->UsingIllustration = picture;
    parts_->illustration.SetTexture(picture);
}

void TransitionGameplay::Slide(const Engine::AnimationCurve& curve, float duration, float alpha, float left,
                               float right, float bottom) {
    const Parts& p = *parts_;
    for (Engine::Tween& tween : tweens_) tween.Kill();
    tweens_ = {
        TweenHelper::DoFade(p.backGround, alpha, duration),
        TweenHelper::DoAnchorPos(p.leftTrans, {left, p.leftTrans.AnchoredPosition().y}, duration),
        TweenHelper::DoAnchorPos(p.rightTrans, {right, p.rightTrans.AnchoredPosition().y}, duration),
        TweenHelper::DoFade(p.character, alpha, duration),
        TweenHelper::DoAnchorPos(p.bottomTrans, {p.bottomTrans.AnchoredPosition().x, bottom}, duration),
    };
    // The tweens outlive this call, so they share one copy of the curve instead of relying on the
    // caller's reference.
    const auto shared = std::make_shared<const Engine::AnimationCurve>(curve);
    for (Engine::Tween& tween : tweens_) tween.SetEase(shared);
}

void TransitionGameplay::AnimationIn() {
    // A timer left from AnimationOut would otherwise stop the points started here.
    stopTimer_.Kill();
    StartPoints();
    Slide(curveIn, timeIn, 1, LeftDes, RightDes, BottomDes);
}

void TransitionGameplay::AnimationOut() {
    Slide(curveOut, timeOut, 0, LeftOri, RightOri, BottomOri);
    stopTimer_.Kill();
    // Lasts as long as the slide, so the points keep cycling while the card leaves.
    stopTimer_ = App().GetTweens().Timer(timeOut).SetTarget(*this).OnComplete([this] { StopPoints(); });
}

void TransitionGameplay::StartPoints() {
    // Cancels a running cycle first, so two never colour the same points.
    StopPoints();
    points_ = Run(PointsCycle());
}

void TransitionGameplay::StopPoints() {
    points_.Cancel();
}

Engine::Task<> TransitionGameplay::PointsCycle() {
    const std::vector<Engine::UI::Image*>& points = parts_->loadingPoints;
    const int length = static_cast<int>(points.size());
    // Without points, the remainder below would divide by zero.
    if (length == 0) co_return;
    int index = TransitionManager::RandomIndex(length);
    // Has no exit of its own; it runs until points_ is cancelled. The index moves on before it is
    // used: with four points, a drawn 3 lights point 0 first.
    for (;;) {
        index = (index + 1) % length;
        for (int i = 0; i < length; ++i)
            points[static_cast<std::size_t>(i)]->SetColor({1, 1, 1, i == index ? 1.0f : 0.5f});
        co_await Engine::WaitSeconds(loadingPointsDuration);
    }
}

}  // namespace TOVAMI::GameUI
