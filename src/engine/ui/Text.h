#pragma once
// Text widgets. Layout, rich text (<color=#RRGGBB[AA]>, <size=N>), shrink-to-fit and outlines are
// the renderer's (IRenderer::DrawText / MeasureText); a Text only says what to lay out where.
// Without a renderer (plain unit tests) sizes come from MonospaceMeasure.

#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Render.h"
#include "engine/ui/Graphic.h"

namespace TOVAMI::Engine::UI {

// A deterministic stand-in for a font: every character advances FontSize / 2 (East Asian wide
// characters the full FontSize) plus LetterSpacing; lines are FontSize × LineSpacing × 1.25
// high; wrapping breaks at the last space that fits, else between characters; rich-text tags
// take no room. Returns the size in pixels (layout units × Scale). Headless renderers use it.
Vector2 MonospaceMeasure(const TextDraw& draw);
// The size MonospaceMeasure's text shrinks to with ShrinkToFit: as the desktop layout, the largest
// whole pixel size down to MinFontSize that fits ScreenRect (MinFontSize when none does), in
// layout units; FontSize when it fits or without ShrinkToFit.
float MonospaceFittedFontSize(const TextDraw& draw);

class Text final : public Graphic {
public:
    const std::string& GetText() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }

    float FontSize() const { return fontSize_; }
    void SetFontSize(float size) { fontSize_ = size; }
    TextAnchor Alignment() const { return alignment_; }
    void SetAlignment(TextAnchor alignment) { alignment_ = alignment; }
    bool Wrap() const { return wrap_; }
    void SetWrap(bool wrap) { wrap_ = wrap; }
    bool RichText() const { return richText_; }
    void SetRichText(bool rich) { richText_ = rich; }
    // Lowers the size, down to `minSize`, until the text fits its rectangle.
    bool ShrinkToFit() const { return shrink_; }
    void SetShrinkToFit(bool shrink, float minSize = 10) {
        shrink_ = shrink;
        minFontSize_ = minSize;
    }
    float MinFontSize() const { return minFontSize_; }
    // Extra advance after every character (titles), canvas units.
    float LetterSpacing() const { return letterSpacing_; }
    void SetLetterSpacing(float spacing) { letterSpacing_ = spacing; }
    float LineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float spacing) { lineSpacing_ = spacing; }
    // An outline around the glyphs; width 0 draws none.
    void SetOutline(float width, const Color& color) {
        outlineWidth_ = width;
        outlineColor_ = color;
    }
    float OutlineWidth() const { return outlineWidth_; }
    const Color& OutlineColor() const { return outlineColor_; }
    const std::string& Font() const { return font_; }
    void SetFont(std::string font) { font_ = std::move(font); }
    // "zh-Hans", "zh-Hant", "ja", "en": picks the CJK glyph forms.
    const std::string& Language() const { return language_; }
    void SetLanguage(std::string language) { language_ = std::move(language); }

    // Shifts the text left by `offset` canvas units inside its rectangle, clipped to it (the
    // scrolling title line); 0 draws it in place, unclipped.
    float HorizontalOffset() const { return offset_; }
    void SetHorizontalOffset(float offset) { offset_ = offset; }

    // The size the text takes, canvas units: unwrapped, or wrapped at `width` when given.
    Vector2 PreferredSize(float width = -1) const;
    float PreferredHeight() const { return PreferredSize(GetRect().Size().x).y; }
    // The size the text is drawn at, canvas units: FontSize, or with ShrinkToFit the size it
    // shrinks to in its rectangle.
    float FittedFontSize() const;
    // The width of `message` on one line in this text's font, fitted size and letter spacing,
    // canvas units (rich-text tags take no room when RichText is on).
    float MeasureWidth(std::string_view message) const;

    // Text blocks are not raycast targets unless asked.
    void Draw(DrawContext& context) const override;

protected:
    void Awake() override;

private:
    TextDraw MakeDraw() const;
    Vector2 Measure(const TextDraw& draw) const;  // through the renderer, else MonospaceMeasure

    std::string text_;
    std::string font_;
    std::string language_;
    float fontSize_ = 36;
    float minFontSize_ = 10;
    float letterSpacing_ = 0;
    float lineSpacing_ = 1;
    float outlineWidth_ = 0;
    float offset_ = 0;
    Color outlineColor_{0, 0, 0, 1};
    TextAnchor alignment_ = TextAnchor::MiddleCenter;
    bool wrap_ = true;
    bool richText_ = true;
    bool shrink_ = false;
};

// Scrolls a one-line Text that is wider than its rectangle: waits, glides to its end, waits and
// starts over; a text that fits stays still. Real time.
class ScrollingText final : public Component {
public:
    float Speed() const { return speed_; }
    void SetSpeed(float unitsPerSecond) { speed_ = unitsPerSecond; }
    void SetPauses(float atStart, float atEnd) {
        startPause_ = atStart;
        endPause_ = atEnd;
    }
    // Back to the start (call after changing the text).
    void Restart() {
        elapsed_ = 0;
        lastText_.clear();
    }

protected:
    void Update() override;

private:
    float speed_ = 80;
    float startPause_ = 1.5f;
    float endPause_ = 1.0f;
    float elapsed_ = 0;
    std::string lastText_;
};

}  // namespace TOVAMI::Engine::UI
