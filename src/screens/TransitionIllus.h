#pragma once
// Soft edges for a picture: four fade widths (fractions of the picture's width or height, 0 for
// a hard edge) written every frame into the picture's own copy of its edge-fade material, so
// animations can drive them.

#include "engine/Component.h"

namespace TOVAMI::Engine::UI {
class Image;
}

namespace TOVAMI::GameUI {

class TransitionIllus final : public Engine::Component {
public:
    static const int AlphaLX, AlphaRX, AlphaTY, AlphaBY;

    Engine::UI::Image* targetImage = nullptr;
    float left = 0, right = 0, top = 0, bottom = 0;

protected:
    void Start() override;
    void LateUpdate() override;
};

}  // namespace TOVAMI::GameUI
