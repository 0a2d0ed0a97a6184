#pragma once
// Components that translate a text or an image widget of a screen once, when the screen object
// is created. Texts already shown do not follow a later change of language.
//
// By default they drive the UI::Text or UI::Image on their own node; a setter callback binds them
// to any other widget instead.

#include <functional>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Render.h"
#include "engine/Task.h"
#include "localisation/LanguageManager.h"

namespace TOVAMI::Language {

class LanguageText : public Engine::Component {
public:
    using TextSetter = std::function<void(const std::string& text)>;

    // Shows Translate(key) in the node's UI::Text when the component awakes.
    explicit LanguageText(std::string key) : key(std::move(key)) {}
    // `setter` receives Translate(key) when the component awakes.
    LanguageText(std::string key, TextSetter setter) : key(std::move(key)), setter_(std::move(setter)) {}

    // Authoring aid: loads the tables of `type` (storing it as the chosen language) and shows
    // the key's text in it.
    void PreviewKey(LanguageType type);
    // Shows Translate(key) now.
    void Refresh();

    std::string key;

protected:
    void Awake() override { Refresh(); }

private:
    void Show(const std::string& text) const;
    TextSetter setter_;
};

class LanguageImage : public Engine::Component {
public:
    // Receives the loaded image, or null when the language has none.
    using ImageSetter = std::function<void(std::shared_ptr<const Engine::Texture> image)>;

    // Shows the image in the node's UI::Image.
    explicit LanguageImage(std::string key) : key(std::move(key)) {}
    LanguageImage(std::string key, ImageSetter setter) : key(std::move(key)), setter_(std::move(setter)) {}

    // Authoring aid: loads the tables of `type` and then shows the key's image in it.
    void PreviewKey(LanguageType type);
    // Starts loading the key's image in the current language; shows it when the load completes
    // (a later frame). The load stops with the component.
    void Refresh();

    std::string key;

protected:
    // Only an enabled component loads its image on creation.
    void Awake() override {
        if (Enabled()) Refresh();
    }

private:
    Engine::Task<> LoadAndShow(std::string imageKey);
    void Show(std::shared_ptr<const Engine::Texture> image) const;
    ImageSetter setter_;
};

}  // namespace TOVAMI::Language
