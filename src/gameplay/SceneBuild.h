#pragma once
// Small builders shared by the game scene's 3D part and its HUD: materials and meshes on new nodes.

#include <memory>
#include <string>
#include <string_view>

#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Render.h"
#include "engine/Renderers.h"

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

}  // namespace TOVAMI::Gameplay::SceneBuild
