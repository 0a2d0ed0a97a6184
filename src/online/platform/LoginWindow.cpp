/*
 * Shows the login panel and hands its result to a waiting coroutine. Ask creates the canvas and
 * the window, then sleeps until the Outcome shared by both is marked done. The buttons and the
 * Return key lead to Finish, which fills the outcome and destroys the window; destruction from
 * elsewhere marks it done without a nickname. The outcome must outlive the window, because the
 * coroutine reads it after the window has been told to go.
 */
#include "online/platform/LoginWindow.h"

#include <exception>

#include "common/Utf8.h"
#include "engine/Application.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Widgets.h"
#include "localisation/LanguageManager.h"

namespace TOVAMI::Network::Platform {

using namespace Engine;
using namespace Engine::UI;
using Language::LanguageType;

namespace {

// Points at string literals, which live as long as the program, so copies need no ownership.
struct WindowTexts {
    const char* Title;
    const char* Explanation;
    const char* Label;
    const char* Placeholder;
    const char* Cancel;
    const char* SignIn;
};

// The platform's own texts, by the player's language.
WindowTexts TextsFor(LanguageType language) {
    // The texts are matched to the fields of WindowTexts by position, so a new field needs its
    // text at the same place in every language. The 24 in the placeholders is plain text and has
    // to be changed along with MaxNicknameLength.
    switch (language) {
        case LanguageType::SimChinese:
            return {"登录", "这台电脑上的本地账号：输入昵称即可登录。在另一台设备上使用相同的昵称，会登录同一个账号及其云端存档。",
                    "昵称", "最多 24 个字", "取消", "登录"};
        case LanguageType::TradChinese:
            return {"登入", "這台電腦上的本機帳號：輸入暱稱即可登入。在另一台裝置上使用相同的暱稱，會登入同一個帳號及其雲端存檔。",
                    "暱稱", "最多 24 個字", "取消", "登入"};
        case LanguageType::Japanese:
            return {"ログイン",
                    "このパソコンのローカルアカウント：ニックネームを入力してログインします。別の端末で同じニックネームを使うと、同じアカウントとそのクラウドセーブにログインします。",
                    "ニックネーム", "24 文字まで", "キャンセル", "ログイン"};
        case LanguageType::English:
        default:
            return {"Sign in",
                    "A local account on this computer: enter a nickname to sign in. The same nickname on another "
                    "device signs in to the same account and its cloud saves.",
                    "Nickname", "Up to 24 characters", "Cancel", "Sign in"};
    }
}

// The language lookup can throw; signing in must still be possible then, so the window falls back
// to English.
LanguageType CurrentLanguage() {
    try {
        return Language::LanguageManager::UsingLanguage();
    } catch (const std::exception&) {
        return LanguageType::English;
    }
}

std::string Trimmed(const std::string& text) { return std::string(Utils::TrimWhiteSpace(text)); }

}  // namespace

LoginWindow* LoginWindow::Open() { return open_.Get(); }

Task<std::optional<std::string>> LoginWindow::Ask() {
    Application& app = Application::Current();
    Canvas& canvas = Build::CreateCanvas(app.GetScenes().ActiveScene(), "LoginWindow", SortingOrder);
    LoginWindow& window = canvas.GetNode().AddComponent<LoginWindow>();
    // Held by the coroutine and the window together, so it survives whichever ends first.
    const std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
    window.outcome_ = outcome;
    window.Build();
    open_ = &window;
    // A plain pointer (the frame keeps `outcome`): GCC 12 destroys the captures of a co_await'ed
    // WaitUntil once too often.
    co_await WaitUntil([state = outcome.get()] { return state->Done; });
    // Still empty if the player cancelled or OnDestroy ended the wait.
    co_return outcome->Nickname;
}

// Builds the tree from back to front: scrim, panel, then the column of title, explanation, field
// and buttons. The handlers come last, once the widgets they use are stored in the members.
void LoginWindow::Build() {
    const Theme& theme = Theme::Current();
    RectTransform& root = CreateUiNode(GetNode(), "Window");
    root.Stretch();
    Node& rootNode = root.GetNode();
    rootNode.AddComponent<NavigationScope>();
    // The scrim takes every touch meant for the scene beneath.
    Build::AddImage(rootNode, "Backdrop", theme.Popup.Scrim).GetRect().Stretch();

    const WindowTexts texts = TextsFor(CurrentLanguage());
    // Both also enter the explanation's wrapping width below: 1040 less 2 * 40 leaves 960, less
    // twice the theme's panel padding. The column's side padding must stay equal to Inset, or the
    // measured height no longer fits the text.
    constexpr float PanelWidth = 1040, Inset = 40;
    Build::Panel panel = Build::AddPanel(rootNode, "Panel");
    panel.Rect.Place(Anchor::Center, {0, 0}, {PanelWidth, 700});
    ListLayout& column = panel.Content.AddComponent<ListLayout>(LayoutAxis::Vertical);
    column.SetSpacing(theme.Sizes.Spacing * 1.5f);
    column.SetChildForceExpand(true, false);
    column.SetPadding({Inset, Inset, 28, 28});

    Text& title = Build::AddText(panel.Content, "Title", texts.Title, Build::TextRole::Title);
    title.SetAlignment(TextAnchor::MiddleCenter);
    Build::AddDivider(panel.Content);
    Text& explanation = Build::AddText(panel.Content, "Explanation", texts.Explanation, Build::TextRole::Body);
    explanation.SetAlignment(TextAnchor::UpperLeft);
    explanation.SetColor(theme.Colors.TextSecondary);
    // As tall as its lines at the column's width, whichever language it is in.
    const float columnWidth = PanelWidth - 2 * theme.Sizes.PanelPadding - 2 * Inset;
    Build::LayoutOf(explanation).SetPreferredHeight(explanation.PreferredSize(columnWidth).y);

    Text& label = Build::AddText(panel.Content, "Label", texts.Label, Build::TextRole::Label);
    label.SetAlignment(TextAnchor::LowerLeft);
    Build::LayoutOf(label).SetPreferredHeight(64);  // set apart from the explanation, close to its field
    InputField& field = Build::AddInputField(panel.Content, "Nickname", texts.Placeholder);
    // The limit counts what is typed, spaces included; trimming comes later and can only shorten
    // the nickname.
    field.SetCharacterLimit(MaxNicknameLength);
    Build::LayoutOf(field).SetPreferredSize({0, 96});
    field_ = &field;

    ListLayout& row = Build::AddList(panel.Content, "Buttons", LayoutAxis::Horizontal, 40);
    row.SetChildAlignment(TextAnchor::MiddleCenter);
    Build::LayoutOf(row).SetPreferredSize({0, 100});
    Button& cancel = Build::AddButton(row.GetNode(), "Cancel", texts.Cancel, Build::ButtonStyle::Secondary);
    Build::LayoutOf(cancel).SetPreferredSize({360, 96});
    Button& signIn = Build::AddButton(row.GetNode(), "SignIn", texts.SignIn, Build::ButtonStyle::Primary);
    Build::LayoutOf(signIn).SetPreferredSize({360, 96});
    // The field starts empty, so there is nothing to sign in with; the value handler below enables
    // the button once the text is more than white space.
    signIn.SetInteractable(false);
    cancel_ = &cancel;
    signIn_ = &signIn;

    // Capturing this works because the widgets sit under the window's own node and go with it.
    cancel.OnClick().Add([this] { Finish(std::nullopt); });
    signIn.OnClick().Add([this] { Finish(Trimmed(field_->Value())); });
    field.OnValueChanged().Add([this](const std::string& value) { signIn_->SetInteractable(!Trimmed(value).empty()); });
    // Return in the field signs in, as the button would.
    field.OnEndEdit().Add([this](const std::string& value) {
        // Editing can end without Return, and that must not sign in, hence the key check. Pressing
        // the button instead of calling Finish keeps a single path for both ways.
        if (!Trimmed(value).empty() && Application::Current().GetInput().GetKeyDown(KeyCode::Return)) signIn_->Press();
    });
    field.Focus();
}

// Escape cancels only while the field is not focused; during typing it is left to the field.
void LoginWindow::Update() {
    if (Application::Current().GetInput().GetKeyDown(KeyCode::Escape) && !field_->IsFocused()) cancel_->Press();
}

// The first result wins: once Done is set, a second click or key press changes nothing. An empty
// nickname is refused here too, which keeps Ask's promise whatever state the button was in.
void LoginWindow::Finish(std::optional<std::string> nickname) {
    if (!outcome_ || outcome_->Done) return;
    if (nickname && nickname->empty()) return;
    // Stored before Done, which is what the waiting coroutine watches.
    outcome_->Nickname = std::move(nickname);
    outcome_->Done = true;
    Destroy(GetNode());
}

// Without this, Ask would wait forever when the scene is unloaded. After Finish it only sets Done
// again and leaves the chosen nickname alone.
void LoginWindow::OnDestroy() {
    // Gone with its scene: as if cancelled.
    if (outcome_) outcome_->Done = true;
}

}  // namespace TOVAMI::Network::Platform
