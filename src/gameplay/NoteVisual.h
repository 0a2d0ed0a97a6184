#pragma once
// The drawn side of a note: components on the visual made from a note template. Visuals are pooled
// (NotePoolManager) and only borrowed by a note while it is on screen. Colours and clips go through
// per-instance property blocks so every note of a type shares one material.

#include <memory>

#include "engine/Component.h"
#include "engine/Render.h"
#include "engine/Renderers.h"

namespace TOVAMI::Gameplay::Controls {

class NoteVisual : public Engine::Component {
public:
    // The note head, and its materials without and with the simultaneous-hit highlight.
    Engine::MeshRenderer* baseTexture = nullptr;
    std::shared_ptr<Engine::Material> normalMat;
    std::shared_ptr<Engine::Material> highlightMat;

    static constexpr int ShaderIdColor = Engine::ShaderProperty::Color;

    // Writes "_Color" of the head's per-instance properties.
    virtual void SetColor(const Engine::Color& color);
    // Writes every per-instance value once, so that the per-frame writes of play reuse their slots
    // instead of allocating them (the pools call it for every visual they make).
    virtual void Prime() { SetColor(Engine::Color(1, 1, 1, 1)); }
    // Puts one of the head materials on the head.
    void SetHeadMaterial(const std::shared_ptr<Engine::Material>& material);
};

class HoldNoteVisual final : public NoteVisual {
public:
    Engine::Node* holdBodyTransform = nullptr;  // stretched along the track
    Engine::MeshRenderer* holdBodyTexture = nullptr;
    Engine::MeshRenderer* holdEndTexture = nullptr;       // tail cap
    Engine::MeshRenderer* holdAppliqueTexture = nullptr;  // overlay along the body

    static constexpr int _shaderIdClip = Engine::ShaderProperty::Clip;

    // Head, then applique, body and tail.
    void SetColor(const Engine::Color& color) override;
    void Prime() override {
        SetColor(Engine::Color(1, 1, 1, 1));
        SetAppliqueClip(0);
    }
    // Applique "_Clip" = clamp(length / 1.56, 0, 1).
    void SetAppliqueClip(float length);
};

class DFlickNoteVisual final : public NoteVisual {
public:
    // Head materials of the second half.
    std::shared_ptr<Engine::Material> otherNormalMat;
    std::shared_ptr<Engine::Material> otherHighlightMat;
    // Two points in world space joining the halves.
    Engine::LineRenderer* dFlickLine = nullptr;
};

}  // namespace TOVAMI::Gameplay::Controls
