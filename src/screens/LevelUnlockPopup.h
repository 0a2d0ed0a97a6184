#pragma once
// The unlock popup of the level panel: the conditions that unlock a chapter or a difficulty, a
// confirm button that runs them (spending their costs when they hold) and a cancel button. A
// failure shows its reason and the popup stays open. Modal: the keyboard stays inside while it is
// open and Escape cancels.

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Tween.h"
#include "profile/UnlockLogicGroup.h"

namespace TOVAMI::Engine {
class Node;
namespace UI {
class Button;
class CanvasGroup;
class ScrollView;
class Text;
}  // namespace UI
}  // namespace TOVAMI::Engine

namespace TOVAMI::GameUI::Central {

class LevelUnlockPopup final : public Engine::Component {
public:
    static constexpr float FadeSeconds = 0.2f;
    static constexpr float FailedFadeSeconds = 0.25f;
    static constexpr float SmallScale = 1 / 1.2f;

    using AfterLaunch = std::function<void(bool succeeded)>;

    struct Parts {
        Engine::UI::CanvasGroup& targetGroup;  // on the popup's node (shown, faded, scaled)
        Engine::Node& panel;                   // what scales
        Engine::UI::CanvasGroup& failedGroup;
        Engine::UI::Text& failedText;
        Engine::UI::Button& confirm;
        Engine::UI::Button& cancel;
        Engine::UI::ScrollView& scrollRect;
        Engine::UI::Text& titleText;
        Engine::UI::Text& logicText;
    };
    void Init(const Parts& parts);

    // Opens the popup with `logicGroup`'s conditions; `target` is "Chapter" or "Level".
    void Launch(AfterLaunch afterLaunch, const Data::UnlockLogicGroup& logicGroup, std::string target);
    // The confirm button: runs the conditions; on success closes.
    void Unlock();
    // The cancel button (and after a success).
    void Close();

    bool IsOpen() const { return open_; }
    const std::string& TargetName() const { return _targetName; }

private:
    const Parts& P() const { return *parts_; }

    std::optional<Parts> parts_;
    std::string _targetName;
    Data::UnlockLogicGroup _unlockLogics;
    AfterLaunch _afterLaunch;
    Engine::Tween fade_, scale_, failedFade_;
    bool open_ = false;
};

}  // namespace TOVAMI::GameUI::Central
