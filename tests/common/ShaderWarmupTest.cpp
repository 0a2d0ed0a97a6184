#include "common/ShaderWarmup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/headless/HeadlessHost.h"

namespace TOVAMI::Utils::Tools {
namespace {

TEST(ShaderWarmup, LogsBeforeAndAfterPreparingTheShadersWhenItsSceneStarts) {
    Engine::Headless::HeadlessHost host;
    Engine::ScopedLogCapture log;
    host.App().GetScenes().ActiveScene().CreateNode("Warm-up").AddComponent<ShaderWarmup>();
    EXPECT_TRUE(log.Infos().empty()) << "before its scene started";
    host.Step();
    // The headless renderer has no shaders; the virtual clock does not move within a frame.
    EXPECT_EQ(log.Infos(), (std::vector<std::string>{"Warming-up Shaders...", "Warmed-up Shaders in 0ms."}));
    host.Step(3);
    EXPECT_EQ(log.Infos().size(), 2u);
}

}  // namespace
}  // namespace TOVAMI::Utils::Tools
