/*
 * Builds the textures, materials and mesh nodes the scene is assembled from. A plain colour passes
 * through Swatch into TexturedMaterial, which falls back to the material's own colour when there
 * is no texture to carry it. AddMesh then hangs a finished material and mesh on a new node.
 */
#include "gameplay/SceneBuild.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>


namespace TOVAMI::Gameplay::SceneBuild {

TexturePtr Swatch(Engine::IRenderer* renderer, const Engine::Color& color, const std::string& name) {
    if (!renderer) return nullptr;
    constexpr int size = 4;
    Engine::Image image{size, size, std::vector<std::uint8_t>(size * size * 4)};
    // Each channel is clamped before scaling so that it fits a byte: 0.5 becomes 127.5 and rounds
    // to 128, and 1.5 is held at 255.
    for (int i = 0; i < size * size; ++i)
        for (int c = 0; c < 4; ++c)
            image.Pixels[static_cast<std::size_t>(i * 4 + c)] =
                static_cast<std::uint8_t>(std::lround(std::clamp(color[c], 0.0f, 1.0f) * 255));
    return renderer->CreateTexture(image, name);
}

MaterialPtr TexturedMaterial(std::string name, TexturePtr texture, const Engine::Color& fallback,
                             std::string_view shader, int queue, Engine::BlendMode blend) {
    auto material = std::make_shared<Engine::Material>();
    material->MainTexture = std::move(texture);
    if (!material->MainTexture) material->BaseColor = fallback;
    material->Name = std::move(name);
    material->Shader = std::string(shader);
    material->RenderQueue = queue;
    material->Blend = blend;
    return material;
}

MaterialPtr MakeMaterial(Engine::IRenderer* renderer, std::string name, const Engine::Color& color,
                         std::string_view shader, int queue, Engine::BlendMode blend) {
    // The swatch is made in its own statement because it still needs the name, which the next line
    // moves away.
    TexturePtr swatch = Swatch(renderer, color, name);
    return TexturedMaterial(std::move(name), std::move(swatch), color, shader, queue, blend);
}

// The renderer is a component of the new child node, so the caller gets a reference to it and not
// ownership.
Engine::MeshRenderer& AddMesh(Engine::Node& parent, std::string name, MeshPtr mesh, MaterialPtr material,
                              const Engine::Vector3& position) {
    Engine::Node& node = parent.CreateChild(std::move(name));
    node.SetLocalPosition(position);
    Engine::MeshRenderer& renderer = node.AddComponent<Engine::MeshRenderer>();
    renderer.SetMesh(std::move(mesh));
    renderer.SetSharedMaterial(std::move(material));
    return renderer;
}

}  // namespace TOVAMI::Gameplay::SceneBuild
