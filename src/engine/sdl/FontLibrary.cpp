/*
 * Turns a font request and a language into a small face number, and that number into metrics and
 * glyph bitmaps. Face resolves a request through a font file or fontconfig and opens the result
 * once; the other methods take the number and look in their caches before they ask SDL_ttf. A
 * character the face lacks is routed by DrawingFace to another installed font. Glyph renders on
 * first use, crops the bitmap and packs it into the shared atlas; when the atlas is full, it and
 * the glyph cache are emptied and the generation moves on, while metrics and faces stay.
 */
#include "engine/sdl/FontLibrary.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "engine/Log.h"

namespace TOVAMI::Engine::Sdl {

namespace {

// Sizes and outlines are clamped to these limits before a key is built, so that they fit their bit
// fields in GlyphKey.
constexpr int MaxPixelSize = 1024;
constexpr int MaxOutline = 64;

// Packs four values without overlap: the code in bits 0 to 20, the outline in the 8 bits from 21,
// the size in the 12 bits from 29 and the face from 41 up. Size 1024 and outline 64 fit their
// fields. The face must not be negative; callers return early for −1.
std::uint64_t GlyphKey(int face, int pixelSize, int outline, char32_t code) {
    return (static_cast<std::uint64_t>(face) << 41) | (static_cast<std::uint64_t>(pixelSize) << 29) |
           (static_cast<std::uint64_t>(outline) << 21) | static_cast<std::uint64_t>(code & 0x1FFFFF);
}

// Lowers A to Z in the text but not in the prefix, so the prefix has to be given in lower case.
bool StartsWith(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != prefix[i]) return false;
    }
    return true;
}

// "path" or "path#index" naming an existing file.
std::optional<FontFile> AsFontFile(std::string_view font) {
    // Without a slash the text is taken as a family name, so a file in the working directory must
    // be written as "./name".
    if (font.find('/') == std::string_view::npos) return std::nullopt;
    FontFile file{std::string(font), 0};
    // "fonts/a.ttc#2" becomes the path "fonts/a.ttc" with index 2. If what follows the last # is
    // not entirely a number of 0 or more, the # stays part of the file name.
    if (const std::size_t hash = font.rfind('#'); hash != std::string_view::npos) {
        int index = 0;
        const std::string_view digits = font.substr(hash + 1);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        if (error == std::errc() && end == digits.data() + digits.size() && index >= 0) {
            file.Path = std::string(font.substr(0, hash));
            file.Index = index;
        }
    }
    // The error_code form does not throw; a path that cannot be examined counts as no file, and
    // Face then tries the text as a family name.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(file.Path), ec)) return std::nullopt;
    return file;
}

}  // namespace

std::string DefaultFamilyFor(std::string_view language) {
    // The Traditional Chinese tags have to be tested first, because everything unmatched, plain
    // "zh" and the empty language included, ends at the SC family.
    if (StartsWith(language, "zh-hant") || StartsWith(language, "zh-tw") || StartsWith(language, "zh-hk") ||
        StartsWith(language, "zh_tw") || StartsWith(language, "zh-mo"))
        return "Noto Sans CJK TC";
    if (StartsWith(language, "ja")) return "Noto Sans CJK JP";
    if (StartsWith(language, "ko")) return "Noto Sans CJK KR";
    return "Noto Sans CJK SC";
}

std::string FontconfigLanguage(std::string_view language) {
    if (language.empty()) return {};
    // The longer tags come before the bare "zh", which would otherwise catch them all.
    if (StartsWith(language, "zh-hant") || StartsWith(language, "zh-tw")) return "zh-tw";
    if (StartsWith(language, "zh-hk")) return "zh-hk";
    if (StartsWith(language, "zh")) return "zh-cn";
    if (StartsWith(language, "ja")) return "ja";
    if (StartsWith(language, "ko")) return "ko";
    if (StartsWith(language, "en")) return "en";
    return {};
}

bool SplitBold(std::string_view& font) {
    constexpr std::string_view suffix = ":bold";
    // The length test comes first: with a shorter text the subtraction would wrap around. ":bold"
    // alone leaves an empty view, which Face replaces with the default font.
    if (font.size() < suffix.size() || !StartsWith(font.substr(font.size() - suffix.size()), suffix)) return false;
    font.remove_suffix(suffix.size());
    return true;
}

std::optional<FontFile> MatchFont(std::string_view family, std::string_view language, bool bold) {
    if (!FcInit()) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    // The view need not end in a zero byte, which fontconfig expects, hence the copy.
    const std::string familyText(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyText.c_str()));
    const std::string lang = FontconfigLanguage(language);
    if (!lang.empty()) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // Fontconfig wants both substitutions done before a match: first the configured rules, then
    // defaults for whatever is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // This yields the nearest font, not necessarily the family asked for; Face compares the names
    // afterwards and warns when they differ.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    std::optional<FontFile> file;
    FcChar8* path = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // The path belongs to the match, so it is copied into the FontFile before the match is
        // destroyed below.
        file = FontFile{reinterpret_cast<const char*>(path), index};
    }
    FcPatternDestroy(match);
    return file;
}

std::optional<FontFile> MatchCharacter(char32_t code) {
    if (!FcInit()) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* characters = FcCharSetCreate();
    // Either allocation may have failed alone, so the one that succeeded is released here.
    if (!pattern || !characters) {
        if (pattern) FcPatternDestroy(pattern);
        if (characters) FcCharSetDestroy(characters);
        return std::nullopt;
    }
    FcCharSetAddChar(characters, static_cast<FcChar32>(code));
    FcPatternAddCharSet(pattern, FC_CHARSET, characters);
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    FcCharSetDestroy(characters);
    if (!match) return std::nullopt;
    std::optional<FontFile> file;
    FcCharSet* has = nullptr;
    FcChar8* path = nullptr;
    int index = 0;
    // The best match need not have the character: only take it when it does.
    if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, static_cast<FcChar32>(code)) &&
        FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        file = FontFile{reinterpret_cast<const char*>(path), index};
    }
    FcPatternDestroy(match);
    return file;
}

FontLibrary::FontLibrary(std::string defaultFont) : defaultFont_(std::move(defaultFont)) {
    // SDL_ttf is shut down in the destructor only if it was started here; when something else had
    // it running, it is left running.
    if (TTF_WasInit() == 0) {
        if (TTF_Init() != 0) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
        ttfStarted_ = true;
    }
}

FontLibrary::~FontLibrary() {
    // The fonts must be closed before TTF_Quit, which ends the library they belong to.
    for (auto& face : faces_) {
        if (face->Fill) TTF_CloseFont(face->Fill);
        if (face->Outline) TTF_CloseFont(face->Outline);
    }
    faces_.clear();
    if (ttfStarted_) TTF_Quit();
}

// Returns the number of an already open face when path and index agree. Numbers are positions in
// faces_, which grows but loses nothing until the destructor, so they stay valid in the caches. −1
// means that the font failed to open or that 255 faces are in use.
int FontLibrary::OpenFace(const FontFile& file) {
    for (std::size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i]->File == file) return static_cast<int>(i);
    if (faces_.size() >= 255) return -1;
    TTF_Font* font = TTF_OpenFontIndex(file.Path.c_str(), 32, file.Index);
    if (!font) {
        Log::Warning("Text: cannot open the font \"" + file.Path + "\": " + TTF_GetError());
        return -1;
    }
    auto face = std::make_unique<FaceData>();
    face->File = file;
    face->Fill = font;
    // Has to equal the size the font was opened with, or Sized would skip a change that is needed.
    face->FillSize = 32;
    // Each FaceData is held through a pointer, so references to it survive when the vector grows.
    faces_.push_back(std::move(face));
    return static_cast<int>(faces_.size()) - 1;
}

int FontLibrary::Face(std::string_view font, std::string_view language) {
    // The line break separates the two parts, so that different pairs of font and language do not
    // run together into one key.
    std::string key;
    key.reserve(font.size() + language.size() + 1);
    key.append(font).push_back('\n');
    key.append(language);
    if (const auto it = faceByRequest_.find(key); it != faceByRequest_.end()) return it->second;

    std::string_view wanted = font;
    const bool bold = SplitBold(wanted);
    if (wanted.empty()) wanted = defaultFont_;
    int face = -1;
    if (auto file = AsFontFile(wanted)) {
        face = OpenFace(*file);
    } else {
        // Empty here means that neither the request nor the constructor named a font, so the
        // language decides.
        const std::string family = wanted.empty() ? DefaultFamilyFor(language) : std::string(wanted);
        if (auto match = MatchFont(family, language, bold)) {
            face = OpenFace(*match);
            if (face >= 0) {
                const char* name = TTF_FontFaceFamilyName(faces_[static_cast<std::size_t>(face)]->Fill);
                if (!name || std::string_view(name) != family)
                    Log::Warning("Text: no font \"" + family + "\"; using \"" + (name ? name : match->Path) + "\"");
            }
        } else {
            Log::Warning("Text: fontconfig found no font for \"" + family + "\"");
        }
    }
    // Failures are stored as −1 too, so a request that cannot be met is searched for and logged
    // once.
    faceByRequest_.emplace(std::move(key), face);
    return face;
}

// Expects a face of 0 or more. Control characters below 0x20 stay with the face. The fallback is
// remembered by character alone and so serves every face that lacks it; a stored −1 means that the
// asked face draws its own missing-glyph box.
int FontLibrary::DrawingFace(int face, char32_t code) {
    if (code < 0x20 || HasGlyph(face, code)) return face;
    if (const auto it = fallbacks_.find(code); it != fallbacks_.end()) return it->second >= 0 ? it->second : face;
    int fallback = -1;
    if (const auto file = MatchCharacter(code)) {
        fallback = OpenFace(*file);
        // The opened font is asked again, since fontconfig's character list and the font as
        // SDL_ttf sees it may disagree.
        if (fallback >= 0 && !HasGlyph(fallback, code)) fallback = -1;
    }
    fallbacks_.emplace(code, fallback);
    return fallback >= 0 ? fallback : face;
}

// Each face has one fill font that is switched between sizes, so the returned pointer has the
// wanted size only until the next call for the same face. Switching drops SDL_ttf's own glyph
// cache, hence the test.
TTF_Font* FontLibrary::Sized(FaceData& face, int pixelSize) {
    if (face.FillSize != pixelSize) {
        TTF_SetFontSize(face.Fill, pixelSize);
        face.FillSize = pixelSize;
    }
    return face.Fill;
}

// Outlines use a second font object, because setting an outline on the fill font would change its
// metrics too. A font that cannot be opened gives null, and Render then returns a blank image.
TTF_Font* FontLibrary::SizedOutline(FaceData& face, int pixelSize, int outline) {
    if (!face.Outline) {
        face.Outline = TTF_OpenFontIndex(face.File.Path.c_str(), pixelSize, face.File.Index);
        if (!face.Outline) return nullptr;
        face.OutlineSize = pixelSize;
    }
    if (face.OutlineSize != pixelSize) {
        TTF_SetFontSize(face.Outline, pixelSize);
        face.OutlineSize = pixelSize;
    }
    if (face.OutlineWidth != outline) {
        TTF_SetFontOutline(face.Outline, outline);
        face.OutlineWidth = outline;
    }
    return face.Outline;
}

float FontLibrary::Advance(int face, char32_t code, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, MaxPixelSize);
    // Without a font each character still takes half the size, 16 pixels at size 32, so that a
    // layout keeps a sensible width.
    if (face < 0) return static_cast<float>(pixelSize) * 0.5f;
    const std::uint64_t key = GlyphKey(face, pixelSize, 0, code);
    if (const auto it = advances_.find(key); it != advances_.end()) return it->second;
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    TTF_Font* font = Sized(*faces_[static_cast<std::size_t>(DrawingFace(face, code))], pixelSize);
    if (TTF_GlyphMetrics32(font, static_cast<Uint32>(code), &minX, &maxX, &minY, &maxY, &advance) != 0) advance = 0;
    const float value = static_cast<float>(advance);
    advances_.emplace(key, value);
    return value;
}

float FontLibrary::Kerning(int face, char32_t left, char32_t right, int pixelSize) {
    // Kerning holds between two glyphs of one font, so a pair with a fallback character gets none.
    if (face < 0 || DrawingFace(face, left) != face || DrawingFace(face, right) != face) return 0;
    TTF_Font* font = Sized(*faces_[static_cast<std::size_t>(face)], std::clamp(pixelSize, 1, MaxPixelSize));
    if (!TTF_GetFontKerning(font)) return 0;
    return static_cast<float>(TTF_GetFontKerningSizeGlyphs32(font, static_cast<Uint32>(left), static_cast<Uint32>(right)));
}

LineMetrics FontLibrary::Line(int face, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, MaxPixelSize);
    if (face < 0) {
        const float size = static_cast<float>(pixelSize);
        return {size * 0.8f, size * 0.2f, size * 1.2f};
    }
    const std::uint64_t key = GlyphKey(face, pixelSize, 0, 0);
    if (const auto it = lines_.find(key); it != lines_.end()) return it->second;
    TTF_Font* font = Sized(*faces_[static_cast<std::size_t>(face)], pixelSize);
    // SDL_ttf reports the descent as a negative number below the baseline; the sign is turned so
    // that Descent is a positive distance.
    const LineMetrics metrics{static_cast<float>(TTF_FontAscent(font)), static_cast<float>(-TTF_FontDescent(font)),
                              static_cast<float>(TTF_FontLineSkip(font))};
    lines_.emplace(key, metrics);
    return metrics;
}

bool FontLibrary::HasGlyph(int face, char32_t code) {
    if (face < 0) return false;
    return TTF_GlyphIsProvided32(faces_[static_cast<std::size_t>(face)]->Fill, static_cast<Uint32>(code)) != 0;
}

GlyphImage FontLibrary::Render(FaceData& face, char32_t code, int pixelSize, int outline, int ascent) {
    GlyphImage image;
    TTF_Font* font = outline > 0 ? SizedOutline(face, pixelSize, outline) : Sized(face, pixelSize);
    if (!font) return image;
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    TTF_GlyphMetrics32(font, static_cast<Uint32>(code), &minX, &maxX, &minY, &maxY, &advance);
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(code), SDL_Color{255, 255, 255, 255});
    if (!rendered) return image;  // blank glyphs have no surface
    SDL_Surface* surface = rendered;
    // alphaAt takes the alpha from the top 8 bits of a 32-bit pixel, which holds for ARGB8888.
    if (rendered->format->format != SDL_PIXELFORMAT_ARGB8888) {
        surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(rendered);
        if (!surface) return image;
    }
    // Crop to the ink, so that the atlas holds no empty margins.
    int x0 = surface->w, y0 = surface->h, x1 = -1, y1 = -1;
    const auto alphaAt = [surface](int x, int y) {
        const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        return static_cast<std::uint8_t>(reinterpret_cast<const std::uint32_t*>(row)[x] >> 24);
    };
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x)
            if (alphaAt(x, y) != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    // With no ink x1 is still −1, so the image stays blank with width 0. Ink in columns 3 to 10
    // gives a width of 8.
    if (x1 >= x0) {
        const int width = x1 - x0 + 1;
        const int height = y1 - y0 + 1;
        std::optional<GlyphAtlas::Placement> at = atlas_.Allocate(width, height);
        if (!at) {
            // Full: start over. Layouts that hold placements see the new generation and rebuild.
            atlas_.Clear();
            glyphs_.clear();
            ++generation_;
            at = atlas_.Allocate(width, height);
        }
        // Still nothing after the reset means that the glyph does not fit an empty atlas; it then
        // stays blank.
        if (at) {
            scratch_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    scratch_[static_cast<std::size_t>(y * width + x)] = alphaAt(x0 + x, y0 + y);
            atlas_.Write(*at, width, height, scratch_.data(), width);
            image.Page = at->Page;
            image.X = at->X;
            image.Y = at->Y;
            image.Width = width;
            image.Height = height;
            // The surface starts at pen x + min(0, minX) − outline; its top row lies the plain
            // font's ascent + outline above the baseline (the outlined font reports a larger one).
            image.Left = std::min(0, minX) - outline + x0;
            // With an ascent of 25, an outline of 2 and the first ink in row 5, the top lies 22
            // pixels above the baseline.
            image.Top = ascent + outline - y0;
        }
    }
    SDL_FreeSurface(surface);
    return image;
}

// The reference points into glyphs_ and dies when a later call empties the atlas, so callers
// should copy what they need or watch Generation().
const GlyphImage& FontLibrary::Glyph(int face, char32_t code, int pixelSize, int outline) {
    static const GlyphImage blank;
    if (face < 0) return blank;
    pixelSize = std::clamp(pixelSize, 1, MaxPixelSize);
    outline = std::clamp(outline, 0, MaxOutline);
    const std::uint64_t key = GlyphKey(face, pixelSize, outline, code);
    if (const auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    const int drawing = DrawingFace(face, code);
    const int ascent = static_cast<int>(Line(drawing, pixelSize).Ascent);
    // Render may clear glyphs_, so its result goes into a local first and is inserted afterwards.
    const GlyphImage image = Render(*faces_[static_cast<std::size_t>(drawing)], code, pixelSize, outline, ascent);
    return glyphs_.emplace(key, image).first->second;
}

}  // namespace TOVAMI::Engine::Sdl
