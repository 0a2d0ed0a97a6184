/*
 * Tints a note's renderers through their property blocks and swaps the head's shared material, so
 * one note's colour leaves the others that share the material alone.
 */
#include "gameplay/NoteVisual.h"

#include <algorithm>

namespace TOVAMI::Gameplay::Controls {

void NoteVisual::SetColor(const Engine::Color& color) { baseTexture.PropertyBlock().SetColor(ShaderIdColor, color); }

void NoteVisual::SetHeadMaterial(const std::shared_ptr<Engine::Material>& material) {
    // Skip the write when unchanged: a shared_ptr copy costs an atomic increment per frame.
    if (baseTexture.SharedMaterial() != material) baseTexture.SetSharedMaterial(material);
}

void HoldNoteVisual::SetColor(const Engine::Color& color) {
    NoteVisual::SetColor(color);
    holdAppliqueTexture.PropertyBlock().SetColor(ShaderIdColor, color);
    holdBodyTexture.PropertyBlock().SetColor(ShaderIdColor, color);
    holdEndTexture.PropertyBlock().SetColor(ShaderIdColor, color);
}

// A length of 0.78 gives a clip of 0.5; from 1.56 on it stays at 1, and a negative length gives 0.
void HoldNoteVisual::SetAppliqueClip(float length) {
    holdAppliqueTexture.PropertyBlock().SetFloat(_shaderIdClip, std::clamp(length / 1.56f, 0.0f, 1.0f));
}

}  // namespace TOVAMI::Gameplay::Controls
