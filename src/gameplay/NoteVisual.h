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
    // What every note template makes: the head and its materials without and with the
    // simultaneous-hit highlight.
    struct Parts {
        Engine::MeshRenderer& baseTexture;
        std::shared_ptr<Engine::Material> normalMat;
        std::shared_ptr<Engine::Material> highlightMat;
    };

    explicit NoteVisual(const Parts& parts)
        : baseTexture(parts.baseTexture), normalMat(parts.normalMat), highlightMat(parts.highlightMat) {}

    Engine::MeshRenderer& baseTexture;
    const std::shared_ptr<Engine::Material> normalMat;
    const std::shared_ptr<Engine::Material> highlightMat;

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
    // What a hold template adds to the head.
    struct HoldParts {
        Engine::Node& holdBodyTransform;  // stretched along the track
        Engine::MeshRenderer& holdBodyTexture;
        Engine::MeshRenderer& holdEndTexture;       // tail cap
        Engine::MeshRenderer& holdAppliqueTexture;  // overlay along the body
    };

    HoldNoteVisual(const Parts& head, const HoldParts& hold)
        : NoteVisual(head),
          holdBodyTransform(hold.holdBodyTransform),
          holdBodyTexture(hold.holdBodyTexture),
          holdEndTexture(hold.holdEndTexture),
          holdAppliqueTexture(hold.holdAppliqueTexture) {}

    Engine::Node& holdBodyTransform;
    Engine::MeshRenderer& holdBodyTexture;
    Engine::MeshRenderer& holdEndTexture;
    Engine::MeshRenderer& holdAppliqueTexture;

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
    // What a double-flick template adds to the head: the second half's head materials and the
    // line joining the halves (two points in world space).
    struct DFlickParts {
        std::shared_ptr<Engine::Material> otherNormalMat;
        std::shared_ptr<Engine::Material> otherHighlightMat;
        Engine::LineRenderer& dFlickLine;
    };

    DFlickNoteVisual(const Parts& head, const DFlickParts& dFlick)
        : NoteVisual(head),
          otherNormalMat(dFlick.otherNormalMat),
          otherHighlightMat(dFlick.otherHighlightMat),
          dFlickLine(dFlick.dFlickLine) {}

    const std::shared_ptr<Engine::Material> otherNormalMat;
    const std::shared_ptr<Engine::Material> otherHighlightMat;
    Engine::LineRenderer& dFlickLine;
};

}  // namespace TOVAMI::Gameplay::Controls
