/*
 * Reads and writes the small JSON file that holds the window's size, its mode and the font, and
 * works out window sizes for a display. Load and Save both start from ReadJson, which turns a
 * missing or broken file into an empty object. Save then changes its own members inside what it
 * has read, so that foreign members survive. The size functions are plain arithmetic and share the
 * same smallest size.
 */
#include "engine/sdl/DesktopSettings.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/Log.h"

namespace TOVAMI::Engine::Sdl {

namespace {

constexpr WindowSize Smallest{640, 360};
constexpr WindowSize Largest{1920, 1080};

// A missing file is no failure: it gives an empty object with failed left false. An empty or
// malformed file, or one whose top level is not an object, sets failed.
nlohmann::ordered_json ReadJson(const std::filesystem::path& file, bool& failed) {
    failed = false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return nlohmann::ordered_json::object();
    std::ostringstream text;
    text << in.rdbuf();
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(text.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        failed = true;
        return nlohmann::ordered_json::object();
    }
    return json;
}

}  // namespace

DesktopSettings DesktopSettings::Load(const std::filesystem::path& file) {
    DesktopSettings settings;
    bool failed = false;
    const nlohmann::ordered_json json = ReadJson(file, failed);
    if (failed) {
        Log::Warning("Desktop settings: \"" + file.string() + "\" is not a JSON object; using defaults");
        return settings;
    }
    try {
        if (const auto window = json.find("window"); window != json.end() && window->is_object()) {
            const auto integer = [&](const char* name) {
                const auto it = window->find(name);
                return it != window->end() && it->is_number_integer() ? it->get<int>() : 0;
            };
            const auto flag = [&](const char* name) {
                const auto it = window->find(name);
                return it != window->end() && it->is_boolean() && it->get<bool>();
            };
            settings.Window = {std::max(0, integer("width")), std::max(0, integer("height"))};
            // A negative, missing or non-integer side has become 0 by now, and one unusable side
            // drops both: 1600 × 0 ends as 0 × 0.
            if (settings.Window.Width == 0 || settings.Window.Height == 0) settings.Window = {};
            settings.Fullscreen = flag("fullscreen");
            settings.Maximized = flag("maximized");
        }
        if (const auto font = json.find("font"); font != json.end() && font->is_string())
            settings.Font = font->get<std::string>();
    } catch (const nlohmann::json::exception& e) {
        Log::Warning(std::string("Desktop settings: ") + e.what());
        return DesktopSettings{};
    }
    return settings;
}

bool DesktopSettings::Save(const std::filesystem::path& file) const {
    bool failed = false;
    nlohmann::ordered_json json = ReadJson(file, failed);
    nlohmann::ordered_json& window = json["window"];
    if (!window.is_object()) window = nlohmann::ordered_json::object();
    window["width"] = Window.Width;
    window["height"] = Window.Height;
    window["fullscreen"] = Fullscreen;
    window["maximized"] = Maximized;
    // ordered_json keeps its members in a vector, so adding one may move the others; the window
    // reference must not be used after this line.
    json["font"] = Font;
    const std::filesystem::path temporary = file.string() + ".tmp";
    try {
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << json.dump(2) << '\n';
            // Closing flushes the stream, so a full disk shows in the check below, before the
            // rename replaces the old file.
            out.close();
            if (!out) throw std::runtime_error("cannot write " + temporary.string());
        }
        std::filesystem::rename(temporary, file);
    } catch (const std::exception& e) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        Log::Warning(std::string("Desktop settings: ") + e.what());
        return false;
    }
    return true;
}

// A usable area of 2560 × 1080 gives the widths 2176 and 1632; the smaller wins and the window is
// 1632 × 918.
WindowSize DefaultWindowSize(WindowSize usable) {
    const int width = std::min(static_cast<int>(static_cast<double>(usable.Width) * 0.85),
                               static_cast<int>(static_cast<double>(usable.Height) * 0.85 * 16.0 / 9.0));
    const int clamped = std::clamp(width, Smallest.Width, Largest.Width);
    return {clamped, static_cast<int>(std::lround(clamped * 9.0 / 16.0))};
}

// 1600 × 900 in 1280 × 1000 scales by 0.8 to 1280 × 720. A usable side of 0 sets no limit, and the
// minimum is applied to each side by itself after the scaling.
WindowSize FitWindowSize(WindowSize wanted, WindowSize usable) {
    if (wanted.Width <= 0 || wanted.Height <= 0) return DefaultWindowSize(usable);
    double scale = 1;
    if (usable.Width > 0 && wanted.Width > usable.Width)
        scale = std::min(scale, static_cast<double>(usable.Width) / wanted.Width);
    if (usable.Height > 0 && wanted.Height > usable.Height)
        scale = std::min(scale, static_cast<double>(usable.Height) / wanted.Height);
    return {std::max(Smallest.Width, static_cast<int>(wanted.Width * scale)),
            std::max(Smallest.Height, static_cast<int>(wanted.Height * scale))};
}

}  // namespace TOVAMI::Engine::Sdl
