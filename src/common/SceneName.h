#pragma once
// The name of a scene together with the panel to show in it.

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

namespace TOVAMI::Global {

struct SceneName {
    std::string Name;                  // the scene's resource path, "Scenes/CentralScene"
    std::optional<std::string> State;  // the panel to show, or none

    SceneName() = default;
    SceneName(std::string name, std::optional<std::string> state = std::nullopt)  // NOLINT(google-explicit-constructor)
        : Name(std::move(name)), State(std::move(state)) {}

    // Equal when the scene paths are equal, whatever the panels: switching panels of one scene is
    // staying in that scene.
    bool Equals(const SceneName& other) const { return Name == other.Name; }
    friend bool operator==(const SceneName& a, const SceneName& b) { return a.Equals(b); }

    // Combines Name and State (so two equal names may hash differently: do not key hash
    // containers by SceneName).
    std::size_t GetHashCode() const;

    // The scene path.
    const std::string& ToString() const { return Name; }
};

inline std::ostream& operator<<(std::ostream& out, const SceneName& scene) { return out << scene.Name; }

}  // namespace TOVAMI::Global
