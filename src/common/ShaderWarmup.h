#pragma once
// Prepares the renderer's shaders when its scene starts, so that the first frames that draw with
// them do not wait for the driver. Put it in the first scene of the program.

#include "engine/Component.h"

namespace TOVAMI::Utils::Tools {

class ShaderWarmup final : public Engine::Component {
protected:
    // Logs "Warming-up Shaders...", has the renderer prepare every built-in shader
    // (IRenderer::WarmUpShaders), then logs "Warmed-up Shaders in {0}ms." with the milliseconds
    // that took on the application's clock.
    void Start() override;
};

}  // namespace TOVAMI::Utils::Tools
