#pragma once
// Raises OnFingerDown once for every touch that began in the frame; screens bind it to react to
// any tap.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Input.h"

namespace TOVAMI::Utils::Tools {

class FingerDetector final : public Engine::Component {
public:
    Engine::Event<const Engine::Touch&> OnFingerDown;

protected:
    void Update() override;
};

}  // namespace TOVAMI::Utils::Tools
