#include "gameplay/NoteVisual.h"

#include <algorithm>

namespace TOVAMI::Gameplay::Controls {

void NoteVisual::SetColor(const Engine::Color& color) {
    if (baseTexture) baseTexture->PropertyBlock().SetColor(ShaderIdColor, color);
}

void NoteVisual::SetHeadMaterial(const std::shared_ptr<Engine::Material>& material) {
    // Skip the write when unchanged: a shared_ptr copy costs an atomic increment per frame.
    if (baseTexture && baseTexture->SharedMaterial() != material) baseTexture->SetSharedMaterial(material);
}

void HoldNoteVisual::SetColor(const Engine::Color& color) {
    NoteVisual::SetColor(color);
    if (holdAppliqueTexture) holdAppliqueTexture->PropertyBlock().SetColor(ShaderIdColor, color);
    if (holdBodyTexture) holdBodyTexture->PropertyBlock().SetColor(ShaderIdColor, color);
    if (holdEndTexture) holdEndTexture->PropertyBlock().SetColor(ShaderIdColor, color);
}

void HoldNoteVisual::SetAppliqueClip(float length) {
    if (holdAppliqueTexture)
        holdAppliqueTexture->PropertyBlock().SetFloat(_shaderIdClip, std::clamp(length / 1.56f, 0.0f, 1.0f));
}

}  // namespace TOVAMI::Gameplay::Controls
