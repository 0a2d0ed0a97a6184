/*
 * Runs a modal popup through a cycle of launch, confirm or cancel, and close. Init must come
 * first, since the other methods use the widgets it stores. Launch keeps the conditions, target
 * and callback that a later confirm uses, and open_ makes confirm and close do nothing while the
 * popup is shut. A failed attempt leaves it open, so the callback can run several times per
 * launch.
 */
#include "screens/LevelUnlockPopup.h"

#include <cctype>
#include <exception>

#include "common/TweenHelper.h"
#include "common/UISoundManager.h"
#include "engine/Log.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Widgets.h"
#include "localisation/LanguageManager.h"

namespace TOVAMI::GameUI::Central {

using Global::Managers::UISoundManager;
using Utils::TweenHelper;

namespace {
std::string Lower(std::string text) {
    // std::tolower is undefined for negative values other than EOF, so each char goes through
    // unsigned char first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
void SetOpen(Engine::UI::CanvasGroup& group, bool open) {
    group.SetInteractable(open);
    group.SetBlocksInput(open);
}
}  // namespace

void LevelUnlockPopup::Init(const Parts& parts) {
    parts_.emplace(parts);
    parts.confirm.OnClick().Add([this] { Unlock(); });
    parts.cancel.OnClick().Add([this] { Close(); });
    if (auto* scope = GetNode().GetComponent<Engine::UI::NavigationScope>())
        scope->OnCancel().Add([this] { Close(); });
    SetOpen(parts.targetGroup, false);
    parts.targetGroup.SetAlpha(0);
    GetNode().SetActive(false);
}

void LevelUnlockPopup::Launch(AfterLaunch afterLaunch, const Data::UnlockLogicGroup& logicGroup,
                              std::string target) {
    const Parts& p = P();
    open_ = true;
    GetNode().SetActive(true);
    SetOpen(p.targetGroup, true);
    // Stops a closing fade that may still be running, so it does not compete with the opening one.
    fade_.Kill();
    scale_.Kill();
    p.panel.SetLocalScale(Engine::Vector3(SmallScale, SmallScale, 1));
    fade_ = TweenHelper::DoFade(p.targetGroup, 1, FadeSeconds);
    scale_ = TweenHelper::DoScale(p.panel, Engine::Vector3(1), FadeSeconds);
    p.scrollRect.SetVerticalNormalizedPosition(1);
    // Target "Chapter" gives the key "unlocklogic.message.chaptertitle". This reads target before
    // it is moved into _targetName below.
    p.titleText.SetText(
        Language::LanguageManager::Translate("unlocklogic.message." + Lower(target) + "title"));
    try {
        p.logicText.SetText(logicGroup.ToString());
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("Unlock conditions cannot be shown: ") + e.what());
        p.logicText.SetText("");
    }
    failedFade_.Kill();
    p.failedGroup.SetAlpha(0);
    p.failedText.SetText("");
    _targetName = std::move(target);
    _unlockLogics = logicGroup;
    _afterLaunch = std::move(afterLaunch);
    UISoundManager::Play("Unlock_Popup");
}

void LevelUnlockPopup::Unlock() {
    if (!open_) return;
    const Parts& p = P();
    std::string failedMessage;
    bool succeeded = false;
    try {
        // If this throws, succeeded stays false and the exception's text is shown as the failure
        // reason.
        succeeded = _unlockLogics.ExecuteLogics(failedMessage);
    } catch (const std::exception& e) {
        // A group whose links name nothing: a content error; nothing was spent.
        Engine::Log::Error(std::string("Unlock conditions cannot be checked: ") + e.what());
        failedMessage = e.what();
    }
    if (!succeeded) {
        failedFade_.Kill();
        failedFade_ = TweenHelper::DoFade(p.failedGroup, 1, FailedFadeSeconds);
        p.failedText.SetText(failedMessage);
    }
    // Runs after failures too, and before Close, so the callback still sees IsOpen() as true on
    // success.
    if (_afterLaunch) _afterLaunch(succeeded);
    if (succeeded) {
        UISoundManager::Play("Unlock_" + _targetName);
        Close();
    } else {
        UISoundManager::Play("Unlock_Failed");
    }
}

void LevelUnlockPopup::Close() {
    if (!open_) return;
    open_ = false;
    const Parts& p = P();
    SetOpen(p.targetGroup, false);
    fade_.Kill();
    scale_.Kill();
    scale_ = TweenHelper::DoScale(p.panel, Engine::Vector3(SmallScale, SmallScale, 1), FadeSeconds);
    fade_ = TweenHelper::DoFade(p.targetGroup, 0, FadeSeconds);
    // The node stays active until the fade ends, otherwise the closing animation would not be
    // seen. open_ is checked again in case the popup was relaunched meanwhile.
    fade_.OnComplete([this] {
        if (!open_) GetNode().SetActive(false);
    });
}

}  // namespace TOVAMI::GameUI::Central
