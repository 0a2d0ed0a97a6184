#pragma once
// Small builders shared by the game scene's 3D part and its HUD: materials, meshes on new nodes,
// widgets placed on the 1920 × 1080 canvas.

#include <memory>
#include <string>
#include <string_view>

#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Render.h"
#include "engine/Renderers.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace TOVAMI::Gameplay::SceneBuild {

using MaterialPtr = std::shared_ptr<Engine::Material>;
using MeshPtr = std::shared_ptr<const Engine::Mesh>;
using TexturePtr = std::shared_ptr<const Engine::Texture>;

// A small texture of one colour. The per-instance "_Color" of a draw replaces the material's own
// colour, so a hue meant to survive it must live in the texture. Null without a renderer.
TexturePtr Swatch(Engine::IRenderer* renderer, const Engine::Color& color, const std::string& name);

// A material showing `texture`; without one (bare test hosts, a missing picture) `fallback`
// becomes its colour.
MaterialPtr TexturedMaterial(std::string name, TexturePtr texture, const Engine::Color& fallback = {1, 1, 1, 1},
                             std::string_view shader = Engine::Shaders::Unlit, int queue = 3000,
                             Engine::BlendMode blend = Engine::BlendMode::Alpha);

// A material of one colour (a swatch texture, or the colour itself without a renderer).
MaterialPtr MakeMaterial(Engine::IRenderer* renderer, std::string name, const Engine::Color& color,
                         std::string_view shader = Engine::Shaders::Unlit, int queue = 3000,
                         Engine::BlendMode blend = Engine::BlendMode::Alpha);

// A new child node of `parent` drawing `mesh` with `material`.
Engine::MeshRenderer& AddMesh(Engine::Node& parent, std::string name, MeshPtr mesh, MaterialPtr material,
                              const Engine::Vector3& position = Engine::Vector3(0));

// Places a widget by its anchor (fractions of the 1920 × 1080 canvas) and pivot offset.
template <class W>
W& Put(W& widget, Engine::Vector2 anchor, Engine::Vector2 position, Engine::Vector2 size) {
    Engine::UI::RectTransform::Of(widget.GetNode())->Place(anchor, position, size);
    return widget;
}

// A one-line text widget.
Engine::UI::Text& HudText(Engine::Node& parent, std::string name, std::string text, float fontSize,
                          Engine::Vector2 anchor, Engine::Vector2 position, Engine::Vector2 size,
                          Engine::TextAnchor alignment);

}  // namespace TOVAMI::Gameplay::SceneBuild
