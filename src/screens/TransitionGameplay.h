#pragma once
// The pre-game card: the chosen level's illustration, title, composer, illustrator, charter and
// difficulty on three panels that slide in from the left, the right and the bottom, over a
// background that fades in, with a row of points lighting up in turn while the game scene loads.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/AnimationCurve.h"
#include "engine/Component.h"
#include "engine/Task.h"
#include "engine/Tween.h"

namespace TOVAMI::Engine::UI {
class Graphic;
class Image;
class RectTransform;
class ScrollingText;
class Text;
}  // namespace TOVAMI::Engine::UI
namespace TOVAMI::Data {
class LevelData;
}

namespace TOVAMI::GameUI {

class TransitionGameplay final : public Engine::Component {
public:
    // Where the panels sit hidden (Ori) and shown (Des), in the card's layout units: x for the
    // left and right panels, y for the bottom one.
    static constexpr float LeftOri = -600, LeftDes = 0;
    static constexpr float RightOri = 1215, RightDes = 0;
    static constexpr float BottomOri = -500, BottomDes = 0;

    // The card's parts, set by its builder.
    struct Parts {
        Engine::UI::Graphic& backGround;
        Engine::UI::RectTransform& leftTrans;
        Engine::UI::RectTransform& rightTrans;
        Engine::UI::RectTransform& bottomTrans;
        Engine::UI::Image& illustration;
        Engine::UI::Graphic& character;
        Engine::UI::Text& musicName;
        Engine::UI::ScrollingText* musicNameRoll;  // rolls a title too long for its line
        Engine::UI::Text& composerName;
        Engine::UI::Text& illustratorName;
        Engine::UI::Text& charterName;
        Engine::UI::Text& levelHarder;
        Engine::UI::Image* levelHarderBadge;  // tinted in the difficulty's colour
        std::vector<Engine::UI::Image*> loadingPoints;
    };
    void SetParts(const Parts& parts) { parts_.emplace(parts); }

    // Authored timing (seconds) and curves.
    float loadingPointsDuration = 0.2f;
    float timeIn = 0.6f;
    float timeOut = 0.6f;
    Engine::AnimationCurve curveIn = Engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
    Engine::AnimationCurve curveOut = Engine::AnimationCurve::EaseInOut(0, 0, 1, 1);

    // Fills the card from `data` (its illustration, loaded on a worker when it is not loaded
    // yet; null: an empty card) and puts it in its hidden pose.
    void Init(const std::shared_ptr<Data::LevelData>& data);
    void AnimationIn();
    void AnimationOut();

    // The points cycle runs.
    bool PointsRunning() const { return points_.IsValid() && !points_.IsDone(); }
    const Parts& GetParts() const { return *parts_; }

    // "{difficulty name} {rating}", e.g. "Havoc 13".
    static std::string LevelHarderText(const Data::LevelData& data);

protected:
    void OnDisable() override { StopPoints(); }

private:
    void StartPoints();
    void StopPoints();
    Engine::Task<> PointsCycle();
    Engine::Task<> ShowIllustration(std::shared_ptr<Data::LevelData> data);
    void Slide(const Engine::AnimationCurve& curve, float duration, float alpha, float left, float right,
               float bottom);

    std::optional<Parts> parts_;
    Engine::Task<> points_;
    Engine::Task<> illustrationLoad_;
    std::vector<Engine::Tween> tweens_;
    Engine::Tween stopTimer_;
};

}  // namespace TOVAMI::GameUI
