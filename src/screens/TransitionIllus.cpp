/*
 * Copies four public fade widths into the target image's own material on each LateUpdate, through
 * shader property ids looked up once when the statics are initialised.
 */
#include "screens/TransitionIllus.h"

#include "engine/Render.h"
#include "engine/ui/Image.h"

namespace TOVAMI::GameUI {

const int TransitionIllus::AlphaLX = Engine::ShaderProperty::ToId("_AlphaLX");
const int TransitionIllus::AlphaRX = Engine::ShaderProperty::ToId("_AlphaRX");
const int TransitionIllus::AlphaTY = Engine::ShaderProperty::ToId("_AlphaTY");
const int TransitionIllus::AlphaBY = Engine::ShaderProperty::ToId("_AlphaBY");

void TransitionIllus::Start() {
    if (targetImage) targetImage->OwnMaterial();
}

void TransitionIllus::LateUpdate() {
    if (!targetImage) return;
    // Fetched afresh each frame, so no pointer to the material is kept between frames.
    Engine::Material* material = targetImage->OwnMaterial();
    if (!material) return;
    material->Properties.SetFloat(AlphaLX, left);
    material->Properties.SetFloat(AlphaRX, right);
    material->Properties.SetFloat(AlphaTY, top);
    material->Properties.SetFloat(AlphaBY, bottom);
}

}  // namespace TOVAMI::GameUI
