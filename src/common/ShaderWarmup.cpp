/*
 * Has the renderer prepare its shaders when the component starts and logs the time spent on the
 * application's clock.
 */
#include "common/ShaderWarmup.h"

#include <cmath>
#include <string>

#include "engine/Application.h"
#include "engine/Log.h"

namespace TOVAMI::Utils::Tools {

void ShaderWarmup::Start() {
    Engine::Log::Info("Warming-up Shaders...");
    const Engine::IClock& clock = App().GetClock();
    const double started = clock.NowSeconds();
    // With no renderer, nothing is prepared but both messages are still logged.
    if (Engine::IRenderer* renderer = App().GetRenderer()) renderer->WarmUpShaders();
    // Whole milliseconds, as a stopwatch counts them.
    const auto milliseconds = static_cast<long long>(std::floor((clock.NowSeconds() - started) * 1000.0));
    Engine::Log::Info("Warmed-up Shaders in " + std::to_string(milliseconds) + "ms.");
}

}  // namespace TOVAMI::Utils::Tools
