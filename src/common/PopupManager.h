#pragma once
// The game's message boxes: a modal panel with a title, a scrollable body and one or two buttons.
// Requests can be made from anywhere; they are logged, queued while another popup is open, can
// hold a button disabled for a countdown, and run the chosen button's action a quarter second
// after the panel starts closing.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/SceneSingleton.h"
#include "engine/Scene.h"
#include "engine/Task.h"
#include "engine/Tween.h"
#include "engine/ui/Group.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace TOVAMI::GameUI::Global::Popup {

// How a request titles its panel; the default has every flag off and no title.
struct PopupCustomInfo {
    bool IsWarning = false;           // default title: "basic.warning" instead of "basic.tips"
    bool UsingCustomTitle = false;    // use CustomTitle instead of the default title
    bool UsingMultiLanguage = false;  // CustomTitle is a translation key
    std::string CustomTitle;
};

// One button of the panel and its label.
struct PopupButton {
    Engine::WeakRef<Engine::UI::Button> button;
    Engine::WeakRef<Engine::UI::Text> text;
    bool multiLanguage = true;
    std::string textStr;

    // The label: the translation of textStr, or textStr itself without multiLanguage.
    std::string TextStr() const;
};

class PopupManager final : public Utils::Singleton::SceneSingleton<PopupManager> {
public:
    enum class PopupType : int { Single = 0, Double = 1 };
    using PopupAction = std::function<void()>;
    using Translator = std::function<std::string(std::string_view key)>;

    // Seconds of real time between a button press and its action.
    static constexpr float ActionDelaySeconds = 0.25f;
    // The fade-and-scale animation, seconds.
    static constexpr float AnimationSeconds = 0.2f;

    // ---- requests (static; callable from anywhere) -------------------------------------------
    static void PopupSingleStatic(const std::string& text, PopupAction action = {},
                                  PopupCustomInfo customInfo = {});
    static void PopupDoubleStatic(const std::string& text, PopupAction actionL = {}, PopupAction actionR = {},
                                  PopupCustomInfo customInfo = {});
    // The button is disabled for `duration` whole seconds with a countdown on its label.
    static void PopupSingleDynamic(const std::string& text, int duration, PopupAction action = {},
                                   PopupCustomInfo customInfo = {});
    // `duration`: whole seconds for the left and the right button.
    static void PopupDoubleDynamic(const std::string& text, std::pair<int, int> duration,
                                   PopupAction actionL = {}, PopupAction actionR = {},
                                   PopupCustomInfo customInfo = {});

    // A root node "PopupCanvas" of `scene` with a canvas drawn above the screens (sorting order
    // `sortingOrder`) holding the manager and its panel.
    static PopupManager& Create(Engine::Scene& scene, int sortingOrder = 1000);
    // Replaces how keys (titles, button labels) become text (tests); unset,
    // LanguageManager::Translate.
    static void SetTranslator(Translator translator) { translator_ = std::move(translator); }
    static std::string Translate(std::string_view key);

    // ---- state (diagnostics and tests) -------------------------------------------------------
    bool IsPopping() const { return _isPopping; }
    std::size_t WaitingCount() const { return _waitQueue.size(); }
    Engine::UI::CanvasGroup& TargetGroup() const { return *targetGroup.Get(); }
    Engine::UI::Text& Title() const { return *title.Get(); }
    Engine::UI::Text& Body() const { return *body.Get(); }
    Engine::UI::ScrollView& ScrollRect() const { return *scrollRect.Get(); }
    const PopupButton& SingleButton() const { return singleB; }
    const PopupButton& DoubleLeftButton() const { return doubleBL; }
    const PopupButton& DoubleRightButton() const { return doubleBR; }
    Engine::Node& SingleRow() const { return *singleT.Get(); }
    Engine::Node& DoubleRow() const { return *doubleT.Get(); }

protected:
    void OnAwake() override;

private:
    void BuildPanel();
    void ChangeUI(const std::string& text, PopupType popupType, const PopupCustomInfo& customInfo);
    void PopUp(const std::vector<int>& durations, const std::vector<PopupButton*>& buttonsToPop,
               std::vector<PopupAction> actions);
    void PopDown();
    // Shows a blurred copy of the last frame behind the panel (renderers that can capture).
    void BlurBackground();
    // A press of a panel button: runs action `slot` after the delay when the popup has at least
    // `slotsNeeded` action slots, then closes.
    void OnButton(std::size_t slotsNeeded, std::size_t slot);
    Engine::Task<> Countdown(PopupButton* button, int seconds);
    Engine::Task<> ActionDelay(PopupAction action, float delay);
    // With a popup open, queues `request` and returns true.
    bool Postpone(std::function<void()> request);

    inline static Translator translator_;

    Engine::WeakRef<Engine::UI::CanvasGroup> targetGroup;
    Engine::WeakRef<Engine::UI::ScrollView> scrollRect;
    Engine::WeakRef<Engine::UI::Image> backGround;
    Engine::WeakRef<Engine::UI::Text> title;
    Engine::WeakRef<Engine::UI::Text> body;
    Engine::WeakRef<Engine::Node> singleT;
    Engine::WeakRef<Engine::Node> doubleT;
    PopupButton singleB;
    PopupButton doubleBL;
    PopupButton doubleBR;
    std::vector<PopupButton*> buttons;
    std::deque<std::function<void()>> _waitQueue;
    std::vector<PopupAction> _actions;
    bool _isPopping = false;

    std::vector<Engine::Task<>> countdowns_;
    Engine::Tween fadeOut_;
    Engine::WeakRef<Engine::UI::Image> blurred_;
    std::shared_ptr<Engine::Texture> capture_;
};

}  // namespace TOVAMI::GameUI::Global::Popup
