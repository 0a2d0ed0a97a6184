#pragma once
// The backend's test card: a few coloured quads under a tilted camera, a thick line, a particle
// fountain, a textured sprite and text in the four languages of the game. The program shows it
// until the game's own scenes exist, and the visual test photographs it and looks for its parts.

#include <array>
#include <string_view>

#include "engine/Math.h"
#include "engine/Scene.h"

namespace TOVAMI::Engine::Sdl {

inline constexpr std::string_view TestSceneName = "Scenes/TestScene";

// What the test card puts where, for tests that look for it on screen.
namespace TestCard {

struct ColouredQuad {
    Vector3 Centre;  // world
    Color QuadColor;
};
// Opaque quads facing the camera, 2.5 units square.
inline constexpr std::array<ColouredQuad, 3> Quads{{
    {{-4.0f, 1.5f, 6.0f}, {0.90f, 0.15f, 0.15f, 1}},
    {{0.0f, 1.5f, 6.0f}, {0.15f, 0.80f, 0.25f, 1}},
    {{4.0f, 1.5f, 6.0f}, {0.20f, 0.35f, 0.95f, 1}},
}};
// A half-transparent white quad in front of the green one's right half.
inline constexpr ColouredQuad Veil{{1.0f, 1.5f, 5.0f}, {1, 1, 1, 0.5f}};
inline constexpr Color Background{0.05f, 0.06f, 0.10f, 1};

struct TextLine {
    std::string_view Text;
    std::string_view Language;
    Color TextColor;
    Rect Area;  // reference layout (1920 × 1080, origin bottom-left)
};
inline constexpr float TextSize = 44;
inline constexpr std::array<TextLine, 4> Lines{{
    {"简体中文：欢迎来到节奏游戏", "zh-Hans", {1, 0.85f, 0.2f, 1}, {60, 990, 860, 64}},
    {"繁體中文：歡迎來到節奏遊戲", "zh-Hant", {0.4f, 0.9f, 1, 1}, {60, 900, 860, 64}},
    {"日本語：リズムゲームへようこそ", "ja", {1, 0.5f, 0.8f, 1}, {1000, 990, 860, 64}},
    {"English: Welcome to the rhythm game", "en", {0.95f, 0.95f, 0.95f, 1}, {1000, 900, 860, 64}},
}};
// A rich-text line with colour and size spans and an outline.
inline constexpr std::string_view RichLine = "<color=#FFD24A>TOVAMI</color> 渲染 <size=30>テスト</size> <color=#7CFF8AC0>OK</color>";
inline constexpr Rect RichArea{60, 30, 1400, 64};
// The sprite: a 4 × 4 checkerboard of two colours.
inline constexpr Rect SpriteArea{1600, 60, 256, 256};
inline constexpr Color SpriteA{0.95f, 0.20f, 0.80f, 1};
inline constexpr Color SpriteB{1.0f, 1.0f, 1.0f, 1};

// A reference-layout rectangle on a screen of `width` × `height` pixels: the 1920 × 1080 layout
// scaled to fit the screen and centred.
Rect ToScreen(const Rect& reference, int width, int height);
// Pixels per reference unit on such a screen.
float ScaleFor(int width, int height);

}  // namespace TestCard

// Builds the test card into `scene`.
void BuildTestScene(Scene& scene);
// Registers it under TestSceneName.
void RegisterTestScene(SceneManager& scenes);

}  // namespace TOVAMI::Engine::Sdl
