/*
 * Builds two demos of the online account: redeeming a gift code and signing in. Both install the
 * game's services first, since the popups, texts and currencies they use depend on them. The gift
 * demo shows a wallet that rereads the currencies, asks by popup whether to redeem, and confirms
 * by itself when nobody answers. Timers and popup callbacks outlive the functions that create
 * them, so they share their state through a shared flag and copied strings.
 */
#include "app/OnlineDemo.h"

#include <cstdlib>
#include <string>

#include "common/GameTheme.h"
#include "common/PopupManager.h"
#include "common/Utility.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/ui/Widgets.h"
#include "localisation/LanguageManager.h"
#include "online/TapNetwork.h"
#include "online/TapUser.h"
#include "online/platform/DesktopPlatform.h"
#include "app/GameServices.h"
#include "profile/GlobalNumericalSystem.h"

namespace TOVAMI::App {

using namespace Engine;
using namespace Engine::UI;
using Build::TextRole;
using GameUI::Global::Popup::PopupManager;
using Global::GlobalNumericalSystem;
using Language::LanguageManager;
using Network::TapUser;

namespace {

constexpr const char* DemoNickname = "TOVAMI Demo";

// The game's services, in the player's language.
void InstallServices(Scene& scene) {
    // The theme comes before the services, as the game's own start-up requires, and its language
    // follows the player's setting.
    GameUI::InstallGameTheme(std::string(GameUI::TextLanguageOf(LanguageManager::UsingLanguage())));
    Global::GameServices::Install(scene.App());
}

std::string GiftCode() {
    const char* code = std::getenv("TOVAMI_DEMO_GIFT_CODE");
    // An unset or empty variable falls back to the built-in code.
    return code && *code ? code : "WELCOME-TOVAMI";
}

// The player's currencies, read again every frame.
class CurrencyBoard final : public Component {
public:
    // Update uses these without a null check, so the builder has to fill all three before the
    // first frame.
    WeakRef<Text> Prism, Fluidium, Exp;

protected:
    void Update() override {
        Prism->SetText(LanguageManager::Translate("basic.prism") + "   " + std::to_string(GlobalNumericalSystem::CurrentPrism()));
        Fluidium->SetText(LanguageManager::Translate("basic.fluidium") + "   " +
                          std::to_string(GlobalNumericalSystem::CurrentFluidium()));
        Exp->SetText(LanguageManager::Translate("basic.exp") + "   " + std::to_string(GlobalNumericalSystem::CurrentExp()));
    }
};

// Presses the popup's confirm button in three seconds unless the player answered it.
void ConfirmUnanswered(const std::shared_ptr<bool>& answered, bool twoButtons) {
    Utils::Utility::WaitToDo(3.0f, [answered, twoButtons] {
        PopupManager* popups = PopupManager::Instance();
        // The popup may have been answered or closed during the three seconds; then there is
        // nothing left to press.
        if (*answered || !popups || !popups->IsPopping()) return;
        Log::Info("Gift demo: nobody answered, confirming");
        (twoButtons ? popups->DoubleRightButton() : popups->SingleButton()).button->Press();
    });
}

void AskToRedeem(const std::string& code) {
    // The flag lives on the heap because both buttons and the timer refer to it after this
    // function has returned. Either button sets it, which stops the automatic confirmation; only
    // the second one redeems.
    const auto answered = std::make_shared<bool>(false);
    PopupManager::PopupDoubleStatic(
        "Redeem the gift code \"" + code + "\"?\n(" + TapUser::UserName() + ", id " + TapUser::ObjectId() + ")",
        [answered] { *answered = true; },
        [answered, code] {
            *answered = true;
            // The outcome's popup too, when it is still open then.
            TapUser::RedeemGiftCode(code, [](const std::vector<Network::TapGiftContent>&) {
                // No button sets this new flag, so here the timer relies only on whether a popup
                // is still open.
                ConfirmUnanswered(std::make_shared<bool>(false), false);
            });
        });
    ConfirmUnanswered(answered, true);
}

}  // namespace

void BuildGiftDemo(Scene& scene, const DemoSettings&) {
    InstallServices(scene);
    // Only the desktop platform can be signed in directly like this; on any other the cast gives
    // null and the current account is kept.
    if (auto* desktop = dynamic_cast<Network::Platform::DesktopPlatform*>(&Network::TapNetwork::GetPlatform()))
        TapUser::PushTdsUser(desktop->SignIn(DemoNickname));

    Canvas& canvas = Build::CreateCanvas(scene, "GiftDemo");
    Build::AddBackdrop(canvas.GetNode());
    Node& area = Build::AddSafeArea(canvas.GetNode()).GetNode();
    Build::Panel panel = Build::AddPanel(area, "Wallet");
    panel.Rect.Place(Anchor::Center, {0, 0}, {900, 520});
    ListLayout& column = panel.Content.AddComponent<ListLayout>(LayoutAxis::Vertical);
    column.SetSpacing(Theme::Current().Sizes.Spacing);
    column.SetChildForceExpand(true, false);
    column.SetPadding({48, 48, 32, 32});
    Build::AddText(panel.Content, "Title", "Gift code", TextRole::Title).SetAlignment(TextAnchor::MiddleLeft);
    Build::AddText(panel.Content, "Account", TapUser::UserName() + "  ·  " + TapUser::ObjectId(), TextRole::Caption)
        .SetAlignment(TextAnchor::MiddleLeft);
    Build::AddDivider(panel.Content);
    CurrencyBoard& board = panel.Content.AddComponent<CurrencyBoard>();
    // Creates one text per slot, so the order of this list is the order of the lines in the
    // column.
    for (WeakRef<Text>* slot : {&board.Prism, &board.Fluidium, &board.Exp}) {
        Text& text = Build::AddText(panel.Content, "Currency", "", TextRole::Body);
        text.SetAlignment(TextAnchor::MiddleLeft);
        *slot = &text;
    }
    InputField& field = Build::AddInputField(panel.Content, "Code", "Gift code");
    field.SetValue(GiftCode());
    Build::LayoutOf(field).SetPreferredSize({0, 88});
    Button& redeem = Build::AddButton(panel.Content, "Redeem", "Redeem", Build::ButtonStyle::Primary);
    Build::LayoutOf(redeem).SetPreferredSize({0, 92});
    // The field is read when the button is pressed, so an edited code counts.
    redeem.OnClick().Add([&field] { AskToRedeem(field.Value()); });

    // The demo also asks unprompted after half a second, using the default code and not the field.
    // Left alone, it confirms about 3.5 seconds after the build.
    Utils::Utility::WaitToDo(0.5f, [] { AskToRedeem(GiftCode()); });
}

void BuildLoginDemo(Scene& scene, const DemoSettings&) {
    InstallServices(scene);
    Canvas& canvas = Build::CreateCanvas(scene, "LoginDemo");
    Build::AddBackdrop(canvas.GetNode());
    struct Login {
        // A static function has no object or captures, so the coroutine depends on nothing from
        // the builder's stack while it waits for the player.
        static Task<> Run() {
            const bool signedIn = co_await Network::TapNetwork::TryLoginByPopup();
            // Both outcomes end in a popup, so a cancelled or failed sign-in is shown too.
            PopupManager::PopupSingleStatic(signedIn ? "Signed in: " + TapUser::UserName() + " (" + TapUser::ObjectId() + ")"
                                                     : std::string("Not signed in"));
        }
    };
    Login::Run();
}

}  // namespace TOVAMI::App
