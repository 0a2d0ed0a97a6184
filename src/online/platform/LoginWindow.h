#pragma once
// The desktop platform's login window: a modal glass panel over the current scene that asks for
// the nickname of a local account, with Cancel and Sign in. Its texts are the platform's own (in
// the player's language), not the game's keyword tables.

#include <memory>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace TOVAMI::Network::Platform {

class LoginWindow final : public Engine::Component {
public:
    // Code points a nickname may have.
    static constexpr int MaxNicknameLength = 24;
    // Above the game's popups.
    static constexpr int SortingOrder = 1100;

    // Opens the window in the active scene and waits: the nickname (trimmed, not empty), or none
    // when the player cancels or the window goes with its scene. Needs a running Application.
    static Engine::Task<std::optional<std::string>> Ask();
    // The open window, or null.
    static LoginWindow* Open();

    Engine::UI::InputField& Field() const { return *field_.Get(); }
    Engine::UI::Button& SignInButton() const { return *signIn_.Get(); }
    Engine::UI::Button& CancelButton() const { return *cancel_.Get(); }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    struct Outcome {
        bool Done = false;
        std::optional<std::string> Nickname;
    };

    void Build();
    void Finish(std::optional<std::string> nickname);

    std::shared_ptr<Outcome> outcome_;
    Engine::WeakRef<Engine::UI::InputField> field_;
    Engine::WeakRef<Engine::UI::Button> signIn_;
    Engine::WeakRef<Engine::UI::Button> cancel_;
    inline static Engine::WeakRef<LoginWindow> open_;
};

}  // namespace TOVAMI::Network::Platform
