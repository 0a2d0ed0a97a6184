/*
 * Measures, fits and draws text, and estimates its layout when there is no renderer. MakeDraw
 * packs a Text's settings into a TextDraw; each measuring or drawing method then sets the scale,
 * wrapping and rectangle it needs and hands it to the renderer or, for measuring, to the Monospace
 * functions. ScrollingText works on the Text of its own node: it compares the preferred width with
 * the rectangle each frame and sets a horizontal offset, which Draw turns into a shifted line
 * clipped to the rectangle.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextEditing.h"

namespace TOVAMI::Engine::UI {

namespace {

// Hangul, CJK and fullwidth ranges, which the estimate counts as a full font size wide; other
// characters count as half.
bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Length of a rich-text tag starting at `pos`, 0 when there is none.
std::size_t TagLength(std::string_view text, std::size_t pos) {
    // Tags with a value list only their opening part and run to the next '>', so <size=20> has
    // length 9. Without a '>' the result is 0 and the characters are measured as plain text.
    static constexpr std::string_view tags[] = {"<color=", "</color>", "<size=", "</size>",
                                                "<b>",     "</b>",     "<i>",    "</i>"};
    for (std::string_view tag : tags) {
        if (text.substr(pos, tag.size()) != tag) continue;
        if (tag.back() == '>') return tag.size();
        const std::size_t close = text.find('>', pos);
        return close == std::string_view::npos ? 0 : close - pos + 1;
    }
    return 0;
}

}  // namespace

// Wraps greedily with fixed advances. At font size 20, scale 1, line spacing 1 and no letter
// spacing, "ab" measures 20 by 25.
Vector2 MonospaceMeasure(const TextDraw& draw) {
    const float scale = draw.Scale;
    const float lineHeight = draw.FontSize * draw.LineSpacing * 1.25f * scale;
    // A negative limit means no wrapping; a width of 0 is still a limit.
    const float limit = draw.Wrap ? draw.ScreenRect.Width : -1;
    float widest = 0;
    int lines = 0;
    // Characters of the current line: advance, and whether a break may follow it (a space).
    std::vector<std::pair<float, bool>> line;
    auto flush = [&] {
        float w = 0;
        for (const auto& [advance, space] : line) w += advance;
        // Trailing spaces take no room.
        for (auto it = line.rbegin(); it != line.rend() && it->second; ++it) w -= it->first;
        widest = std::max(widest, w);
        ++lines;
        line.clear();
    };
    std::size_t pos = 0;
    const std::string_view text = draw.Text;
    while (pos < text.size()) {
        if (draw.RichText && text[pos] == '<')
            if (const std::size_t n = TagLength(text, pos)) {
                pos += n;
                continue;
            }
        // Decoding moves pos past the character, which is what advances the loop.
        const char32_t c = DecodeUtf8(text, pos);
        if (c == U'\n') {
            flush();
            continue;
        }
        const float advance = ((IsWide(c) ? draw.FontSize : draw.FontSize / 2) + draw.LetterSpacing) * scale;
        float width = advance;
        for (const auto& [a, s] : line) width += a;
        // A space never starts a new line but hangs over the edge. The test for an empty line lets
        // a character wider than the limit still be placed.
        if (limit >= 0 && width > limit && !line.empty() && c != U' ') {
            // Break after the last space, else before this character.
            std::size_t cut = line.size();
            for (std::size_t i = line.size(); i-- > 0;)
                if (line[i].second) {
                    cut = i + 1;
                    break;
                }
            // What follows the last space moves down. With a limit of 50 and advances of 10, "ab
            // cde" breaks at the e: "ab " is flushed with width 20, and "cd" begins the next line.
            std::vector<std::pair<float, bool>> rest(line.begin() + static_cast<std::ptrdiff_t>(cut),
                                                     line.end());
            line.resize(cut);
            flush();
            line = std::move(rest);
        }
        line.emplace_back(advance, c == U' ');
    }
    // A final newline adds an empty line, so "a\n" counts two. Text made only of tags counts as
    // one line of zero width.
    if (!line.empty() || lines == 0 || (!text.empty() && text.back() == '\n')) flush();
    if (text.empty()) return Vector2(0);
    return {widest, static_cast<float>(lines) * lineHeight};
}

float MonospaceFittedFontSize(const TextDraw& draw) {
    const auto fits = [&draw](float size) {
        TextDraw trial = draw;
        trial.FontSize = size;
        const Vector2 measured = MonospaceMeasure(trial);
        // Wrapped text is judged by height alone, as its width is already bound by the wrapping.
        return measured.y <= draw.ScreenRect.Height && (draw.Wrap || measured.x <= draw.ScreenRect.Width);
    };
    if (!draw.ShrinkToFit || fits(draw.FontSize)) return draw.FontSize;
    const float scale = draw.Scale > 0 ? draw.Scale : 1;
    // Sizes are tried in whole screen pixels and divided back: size 20 at scale 1.5 starts from 30
    // pixels, so the next try is 29 / 1.5, about 19.33.
    const int largest = std::max(1, static_cast<int>(std::lround(draw.FontSize * scale)));
    const int smallest = std::clamp(static_cast<int>(std::lround(draw.MinFontSize * scale)), 1, largest);
    for (int pixels = largest - 1; pixels > smallest; --pixels)
        if (fits(static_cast<float>(pixels) / scale)) return static_cast<float>(pixels) / scale;
    // The smallest size is returned untested, so the text may still overflow.
    return static_cast<float>(smallest) / scale;
}

void Text::Awake() {
    Graphic::Awake();
    // Overrides a flag set before Awake; a text that should catch the pointer must turn it on
    // afterwards.
    SetRaycastTarget(false);
}

// Scale, rectangle, tint and clip are left for the caller to fill in.
TextDraw Text::MakeDraw() const {
    TextDraw draw;
    draw.Text = text_;
    draw.FontSize = fontSize_;
    draw.Alignment = alignment_;
    draw.Wrap = wrap_;
    draw.RichText = richText_;
    draw.ShrinkToFit = shrink_;
    draw.MinFontSize = minFontSize_;
    draw.LetterSpacing = letterSpacing_;
    draw.LineSpacing = lineSpacing_;
    draw.OutlineWidth = outlineWidth_;
    draw.OutlineColor = outlineColor_;
    draw.Font = font_;
    draw.Language = language_;
    draw.Tag = GetNode().Name();
    return draw;
}

Vector2 Text::Measure(const TextDraw& draw) const {
    IRenderer* renderer = App().GetRenderer();
    return renderer ? renderer->MeasureText(draw) : MonospaceMeasure(draw);
}

Vector2 Text::PreferredSize(float width) const {
    TextDraw draw = MakeDraw();
    draw.Scale = 1;  // measured in canvas units
    draw.ShrinkToFit = false;
    // A negative width asks for the unwrapped size, with a huge rectangle in place of a bound.
    draw.Wrap = wrap_ && width >= 0;
    draw.ScreenRect = {0, 0, width >= 0 ? width : 1e9f, 1e9f};
    return Measure(draw);
}

float Text::FittedFontSize() const {
    if (!shrink_) return fontSize_;
    TextDraw draw = MakeDraw();
    draw.Scale = 1;
    const Vector2 size = GetRect().Size();
    draw.ScreenRect = {0, 0, size.x, size.y};
    IRenderer* renderer = App().GetRenderer();
    return renderer ? renderer->FittedFontSize(draw) : MonospaceFittedFontSize(draw);
}

float Text::MeasureWidth(std::string_view message) const {
    TextDraw draw = MakeDraw();
    draw.Text = message;
    // Uses the size fitted to this component's own text, not to the message, so the width matches
    // what is drawn now. Shrinking is then switched off, or the size could be reduced a second
    // time.
    draw.FontSize = FittedFontSize();
    draw.Scale = 1;
    draw.ShrinkToFit = false;
    draw.Wrap = false;
    draw.ScreenRect = {0, 0, 1e9f, 1e9f};
    return Measure(draw).x;
}

void Text::Draw(DrawContext& context) const {
    if (text_.empty()) return;
    const Color color = DrawColor(context.Alpha);
    if (color.a <= 0) return;
    const RectTransform& rect = GetRect();
    TextDraw draw = MakeDraw();
    const Rect own = context.ToScreen(rect.CanvasRect());
    const float nodeScale = rect.Placement().Scale.y;
    // With 2 pixels per unit and a node scale of 1.5, text is drawn at scale 3; only the vertical
    // node scale counts.
    draw.Scale = context.PixelsPerUnit() * nodeScale;
    draw.Tint = color;
    // Lets the outline fade with the text: an outline alpha of 0.5 under a text alpha of 0.4 gives
    // 0.2.
    draw.OutlineColor.a *= color.a;
    draw.ScreenRect = own;
    draw.Clip = context.Clip;
    if (offset_ != 0) {
        // One scrolled line: laid out unwrapped, wide enough, clipped to the own rectangle.
        draw.Wrap = false;
        draw.ShrinkToFit = false;
        // The offset is in canvas units: 30 at scale 2 moves the left edge 60 pixels left, and the
        // width below grows by the same 60 to keep the right end covered.
        draw.ScreenRect.X -= offset_ * draw.Scale;
        draw.ScreenRect.Width = std::max(own.Width, PreferredSize().x * draw.Scale) + offset_ * draw.Scale;
        // Centre or right alignment would place the line by the widened rectangle and spoil the
        // offset, so each row changes to its left variant and keeps its vertical place.
        if (draw.Alignment == TextAnchor::UpperCenter || draw.Alignment == TextAnchor::UpperRight)
            draw.Alignment = TextAnchor::UpperLeft;
        if (draw.Alignment == TextAnchor::MiddleCenter || draw.Alignment == TextAnchor::MiddleRight)
            draw.Alignment = TextAnchor::MiddleLeft;
        if (draw.Alignment == TextAnchor::LowerCenter || draw.Alignment == TextAnchor::LowerRight)
            draw.Alignment = TextAnchor::LowerLeft;
        const Vector2 lo = context.Clip ? glm::max(context.Clip->Min(), own.Min()) : own.Min();
        // Taking the maximum with lo keeps the size from going negative when the rectangles do not
        // overlap: a left of 100 and a right of 80 give width 0.
        const Vector2 hi = glm::max(lo, context.Clip ? glm::min(context.Clip->Max(), own.Max()) : own.Max());
        draw.Clip = Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }
    context.Renderer.DrawText(draw);
}

// ---- ScrollingText -------------------------------------------------------------------------

void ScrollingText::Update() {
    Text* text = GetNode().GetComponent<Text>();
    if (!text) return;
    // New text starts again from the opening pause.
    if (text->GetText() != lastText_) {
        lastText_ = text->GetText();
        elapsed_ = 0;
    }
    const float overflow = text->PreferredSize().x - text->GetRect().Size().x;
    if (overflow <= 0 || speed_ <= 0) {
        // A zero offset also returns Draw to its normal path, with the text's own wrapping and
        // alignment.
        text->SetHorizontalOffset(0);
        return;
    }
    elapsed_ += App().GetTime().UnscaledDeltaTime();
    const float glide = overflow / speed_;
    const float cycle = startPause_ + glide + endPause_;
    // With an overflow of 60, speed 30 and pauses of 1 s, the glide takes 2 s and the cycle 4 s.
    // At 6.5 s t is 2.5, giving an offset of 45; after the end pause the text jumps back to the
    // start.
    const float t = std::fmod(elapsed_, cycle);
    if (t < startPause_)
        text->SetHorizontalOffset(0);
    else if (t < startPause_ + glide)
        text->SetHorizontalOffset((t - startPause_) * speed_);
    else
        text->SetHorizontalOffset(overflow);
}

}  // namespace TOVAMI::Engine::UI
