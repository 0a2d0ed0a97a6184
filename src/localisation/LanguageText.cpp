/*
 * Refresh looks up the key's text or image and Show passes it to the setter, or to the widget on
 * the component's own node when no setter was given.
 */
#include "localisation/LanguageText.h"

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace TOVAMI::Language {

void LanguageText::Show(const std::string& text) const {
    // With neither a setter nor a Text widget on the node, the text is dropped silently.
    if (setter_) setter_(text);
    else if (auto* widget = GetNode().GetComponent<Engine::UI::Text>()) widget->SetText(text);
}

void LanguageText::Refresh() { Show(LanguageManager::Translate(key)); }

void LanguageText::PreviewKey(LanguageType type) {
    LanguageManager::LoadKeyword(type);
    Refresh();
}

void LanguageImage::Show(std::shared_ptr<const Engine::Texture> image) const {
    if (setter_) setter_(std::move(image));
    else if (auto* widget = GetNode().GetComponent<Engine::UI::Image>()) widget->SetTexture(std::move(image));
}

void LanguageImage::Refresh() { Run(LoadAndShow(key)); }

void LanguageImage::PreviewKey(LanguageType type) {
    LanguageManager::LoadKeyword(type);
    Refresh();
}

// The key is taken by value because the suspended coroutine must own its copy, whatever happens to
// the public field meanwhile.
Engine::Task<> LanguageImage::LoadAndShow(std::string imageKey) {
    std::shared_ptr<Engine::Texture> image = co_await LanguageManager::GetImageInRes(std::move(imageKey));
    // The load may finish in the frame the component is being destroyed in; its widget goes too.
    if (!IsBeingDestroyed()) Show(std::move(image));
}

}  // namespace TOVAMI::Language
