/*
 * Holds a time-ordered list of input events and hands them out as the polled time reaches them.
 * The scheduling methods all end in Add, which keeps the list sorted, and next_ separates
 * delivered events from pending ones. LoadJson checks each entry and calls the same methods, so
 * scripts from text and from code can be mixed. Poll only moves forward: delivered events stay in
 * the list but are not sent again.
 */
#include "engine/headless/ScriptedInput.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace TOVAMI::Engine::Headless {

void ScriptedInput::Add(const Scheduled& event) {
    // After every event at the same time or earlier (stable), never before what was delivered.
    auto at = std::upper_bound(events_.begin() + static_cast<std::ptrdiff_t>(next_), events_.end(), event.Time,
                               [](double time, const Scheduled& e) { return time < e.Time; });
    // An event whose time has already passed lands at next_ and goes out with the next Poll.
    // Inserting at or after next_ leaves that index correct.
    events_.insert(at, event);
}

void ScriptedInput::Pointer(double time, int finger, PointerAction action, Vector2 position) {
    Add({time, Kind::Pointer, {finger, action, position}, {}});
}

void ScriptedInput::Key(double time, KeyCode key, bool down) { Add({time, Kind::Key, {}, {key, down}}); }

void ScriptedInput::Wheel(double time, Vector2 notches) { Add({time, Kind::Wheel, {}, {}, notches}); }

void ScriptedInput::Tap(double time, int finger, Vector2 position, double hold) {
    Down(time, finger, position);
    // With a hold of 0 both events share one time, and the order of these calls keeps the press
    // before the release.
    Up(time + hold, finger, position);
}

void ScriptedInput::Swipe(double time, int finger, Vector2 from, Vector2 to, double duration, int steps) {
    // At least one step, so the divisions below never divide by zero and the finger always reaches
    // the end point.
    if (steps < 1) steps = 1;
    Down(time, finger, from);
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        // A swipe of 0.8 s in 8 steps moves at 0.1, 0.2 and so on to 0.8 s after the start. The
        // last move shares its time with the release, which is added later and so delivered later.
        Move(time + duration * i / steps, finger, from + (to - from) * t);
    }
    Up(time + duration, finger, to);
}

void ScriptedInput::Poll(double realtime, InputEvents& into) {
    // A small tolerance: scripted times are decimal, frame times are sums of 1/fps.
    while (next_ < events_.size() && events_[next_].Time <= realtime + 1e-9) {
        const Scheduled& e = events_[next_++];
        switch (e.What) {
            case Kind::Key: into.Keys.push_back(e.Key); break;
            case Kind::Pointer: into.Pointers.push_back(e.Pointer); break;
            // Turns that fall in the same poll add up, while key and pointer events stay separate
            // entries.
            case Kind::Wheel: into.Wheel += e.Wheel; break;
        }
    }
}

void ScriptedInput::LoadJson(const std::string& text) {
    nlohmann::json script;
    try {
        script = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // Rethrown as InputScriptError, so callers handle malformed text and bad events through
        // one type.
        throw InputScriptError(std::string("not JSON: ") + e.what());
    }
    const nlohmann::json& list = script.is_object() && script.contains("events") ? script["events"] : script;
    if (!list.is_array()) throw InputScriptError("expected an array of events or {\"events\": [...]}");
    // Each event is scheduled as soon as it has been checked. When a later one fails, those before
    // it stay in the list.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const nlohmann::json& e = list[i];
        // It always throws, so the lines after each check can rely on what was checked.
        auto fail = [i](const std::string& why) { throw InputScriptError("event " + std::to_string(i) + ": " + why); };
        if (!e.is_object()) fail("not an object");
        if (!e.contains("time") || !e["time"].is_number()) fail("\"time\" (seconds) is missing");
        if (!e.contains("action") || !e["action"].is_string()) fail("\"action\" is missing");
        const double time = e["time"].get<double>();
        if (!std::isfinite(time) || time < 0) fail("\"time\" is negative or not a finite number");
        // Optional members: absent gives the default, present must be of the right kind.
        auto flag = [&](const char* name, bool fallback) {
            if (!e.contains(name)) return fallback;
            if (!e[name].is_boolean()) fail(std::string("\"") + name + "\" is not true or false");
            return e[name].get<bool>();
        };
        auto number = [&](const char* name, double fallback) {
            if (!e.contains(name)) return fallback;
            if (!e[name].is_number() || !std::isfinite(e[name].get<double>()))
                fail(std::string("\"") + name + "\" is not a finite number");
            return e[name].get<double>();
        };
        const std::string action = e["action"].get<std::string>();
        // Keys and wheel turns are handled before the position check because they need no "x" or
        // "y".
        if (action == "key") {
            if (!e.contains("key") || !e["key"].is_string()) fail("\"key\" is missing");
            const std::optional<KeyCode> key = ParseKeyCode(e["key"].get<std::string>());
            if (!key) fail("unknown key \"" + e["key"].get<std::string>() + "\"");
            // Without "down" this is a press; the release needs its own event with "down" set to
            // false.
            Key(time, *key, flag("down", true));
            continue;
        }
        if (action == "wheel") {
            Wheel(time, Vector2(static_cast<float>(number("dx", 0)), static_cast<float>(number("dy", 0))));
            continue;
        }
        // Presence is tested here because number() would quietly turn a missing coordinate into 0.
        if (!e.contains("x") || !e.contains("y")) fail("\"x\" and \"y\" (pixels) are missing");
        const Vector2 position(static_cast<float>(number("x", 0)), static_cast<float>(number("y", 0)));
        // The range is checked on the 64-bit value: narrowed to int first, 4294967296 would pass
        // as finger 0.
        if (e.contains("finger") && (!e["finger"].is_number_integer() || e["finger"].get<std::int64_t>() < 0 ||
                                     e["finger"].get<std::int64_t>() > MaxFingerId))
            fail("\"finger\" is not a whole number from 0 to " + std::to_string(MaxFingerId));
        const int finger = e.contains("finger") ? static_cast<int>(e["finger"].get<std::int64_t>()) : 0;
        // Read for every pointer action although only a tap uses it, so a negative "hold" is
        // refused on a move as well.
        const double hold = number("hold", 0.05);
        if (hold < 0) fail("\"hold\" is negative");
        if (action == "down") Down(time, finger, position);
        else if (action == "move") Move(time, finger, position);
        else if (action == "up") Up(time, finger, position);
        else if (action == "cancel") Cancel(time, finger, position);
        else if (action == "tap") Tap(time, finger, position, hold);
        else fail("unknown action \"" + action + "\"");
    }
}

void ScriptedInput::LoadFile(const std::filesystem::path& file) {
    // Opened as binary so the parser gets the file's bytes without newline translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw InputScriptError("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    LoadJson(text.str());
}

}  // namespace TOVAMI::Engine::Headless
