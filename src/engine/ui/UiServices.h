#pragma once
// What widgets ask of the world outside the engine: interface sounds, opening web links and the
// clipboard. The game plugs its sound manager in; the desktop backend plugs in its URL opener
// and clipboard. Unset services do nothing (a link is logged instead of opened).

#include <functional>
#include <string>
#include <string_view>

namespace TOVAMI::Engine::UI {

class UiServices {
public:
    using SoundPlayer = std::function<void(std::string_view soundKey)>;
    using UrlOpener = std::function<void(const std::string& url)>;
    using ClipboardReader = std::function<std::string()>;
    using ClipboardWriter = std::function<void(const std::string& text)>;

    static void SetSoundPlayer(SoundPlayer player) { sound_ = std::move(player); }
    static void SetUrlOpener(UrlOpener opener) { url_ = std::move(opener); }
    static void SetClipboard(ClipboardReader reader, ClipboardWriter writer) {
        clipboardGet_ = std::move(reader);
        clipboardSet_ = std::move(writer);
    }
    // Restores every service to "none" (tests).
    static void Reset();

    // Plays an interface sound by key; an empty key plays nothing.
    static void PlaySound(std::string_view soundKey);
    static void OpenUrl(const std::string& url);
    static std::string GetClipboard();
    static void SetClipboardText(const std::string& text);

private:
    inline static SoundPlayer sound_;
    inline static UrlOpener url_;
    inline static ClipboardReader clipboardGet_;
    inline static ClipboardWriter clipboardSet_;
};

}  // namespace TOVAMI::Engine::UI
