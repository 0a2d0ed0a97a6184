#include <cstdio>
#include <memory>
#include <string>

#include "app/Demos.h"
#include "app/Program.h"
#include "engine/Log.h"
#include "engine/headless/HeadlessHost.h"

namespace TOVAMI::App {

namespace {
// Log lines on standard output, in the order they are made: the run's record.
class StdoutLogSink final : public Engine::LogSink {
public:
    void Write(Engine::LogLevel level, std::string_view text) override {
        const std::string_view name = Engine::ToString(level);
        std::fprintf(stdout, "[%.*s] %.*s\n", static_cast<int>(name.size()), name.data(), static_cast<int>(text.size()),
                     text.data());
    }
};
}  // namespace

std::filesystem::path ResolveContentDirectory(const ProgramOptions& options, const std::filesystem::path& executable) {
    if (options.ContentDir) return *options.ContentDir;
    if (const char* env = std::getenv("TOVAMI_CONTENT_DIR"); env && *env) return std::filesystem::u8path(env);
    std::error_code ec;
    for (std::filesystem::path dir = executable.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (std::filesystem::is_directory(dir / "content", ec)) return dir / "content";
        if (dir == dir.parent_path()) break;
    }
    return "content";
}

int RunHeadless(const ProgramOptions& options, const std::filesystem::path& contentDirectory) {
    const auto sink = std::make_shared<StdoutLogSink>();
    Engine::Log::AddSink(sink);
    int code = 0;
    {
        Engine::Headless::HeadlessOptions hostOptions;
        hostOptions.Fps = options.Fps;
        hostOptions.ContentDirectory = contentDirectory;
        Engine::Headless::HeadlessHost host(std::move(hostOptions));
        Engine::Application& app = host.App();

        const std::string demo = options.Demo.empty() ? DefaultDemo(true) : options.Demo;
        const std::string scene = RegisterDemo(app.GetScenes(), demo, {options.LogEvery});
        if (scene.empty()) {
            std::fprintf(stderr, "tovami: unknown demo '%s'\n", demo.c_str());
            code = 2;
        } else {
            try {
                if (options.InputScript) host.Input().LoadFile(*options.InputScript);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "tovami: input script: %s\n", e.what());
                code = 2;
            }
        }
        if (code == 0) {
            Engine::Log::Info("headless run: " + std::to_string(options.Fps) + " fps, demo " + demo);
            app.GetScenes().LoadScene(scene);
            const long long frames = options.Frames.value_or(DefaultHeadlessFrames);
            long long frame = 0;
            while (frame < frames && !app.QuitRequested()) {
                host.Step();
                ++frame;
                if (options.LogEvery > 0 && frame % options.LogEvery == 0)
                    Engine::Log::Info("frame " + std::to_string(frame) + ": " +
                                      std::to_string(host.Renderer().LastFrame().size()) + " draws");
            }
            Engine::Log::Info("stopped after " + std::to_string(frame) + " frames");
        }
    }
    std::fflush(stdout);
    Engine::Log::RemoveSink(sink);
    return code;
}

}  // namespace TOVAMI::App
