#pragma once
// Engine math: glm types under the engine's names, in the left-handed, Y-up convention the game
// was authored in (+X right, +Y up, +Z forward into the screen). Rotations compose and apply
// exactly as in glm; only the camera's projection encodes the handedness (see Camera).
//
// Index: aliases · constants · scalar helpers · rotations · matrices · rectangles · rays and planes.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <optional>

namespace TOVAMI::Engine {

// ---- aliases -------------------------------------------------------------------------------

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Color = glm::vec4;  // r, g, b, a in 0 … 1
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;

// ---- constants -----------------------------------------------------------------------------

inline constexpr float Deg2Rad = 0.017453292f;
inline constexpr float Rad2Deg = 57.29578f;
inline constexpr float Pi = 3.1415927f;

namespace Colors {
inline constexpr Color White{1, 1, 1, 1};
inline constexpr Color Black{0, 0, 0, 1};
inline constexpr Color Clear{0, 0, 0, 0};
}  // namespace Colors

inline Quaternion IdentityRotation() { return Quaternion(1, 0, 0, 0); }

// ---- scalar helpers ------------------------------------------------------------------------

inline float Clamp(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }
inline float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }
// Unclamped a + (b − a) · t, in float32 step by step.
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline float Lerp(float a, float b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }

// ---- rotations -----------------------------------------------------------------------------

// Rotation from Euler angles in degrees, applied z first, then x, then y (about the fixed axes),
// as the game's content expects.
Quaternion Euler(const Vector3& degrees);
inline Quaternion Euler(float x, float y, float z) { return Euler(Vector3(x, y, z)); }
// Euler angles in degrees (each in [0, 360)) that Euler() maps back to the same rotation.
Vector3 EulerAngles(const Quaternion& rotation);
// Rotation by `degrees` about `axis` (normalised here).
Quaternion AngleAxis(float degrees, const Vector3& axis);
// Rotation that turns +Z to `forward` with +Y as close to `up` as possible.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0, 1, 0));

// ---- matrices ------------------------------------------------------------------------------

// Translation · rotation · scale.
Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
inline Vector3 MultiplyPoint(const Matrix4x4& m, const Vector3& p) { return Vector3(m * Vector4(p, 1.0f)); }
inline Vector3 MultiplyVector(const Matrix4x4& m, const Vector3& v) { return Vector3(m * Vector4(v, 0.0f)); }
// Point transform with the perspective divide.
Vector3 MultiplyPointProjective(const Matrix4x4& m, const Vector3& p);

// ---- rectangles ----------------------------------------------------------------------------

// An axis-aligned rectangle: X, Y of its minimum corner, then its size.
struct Rect {
    float X = 0, Y = 0, Width = 0, Height = 0;

    Vector2 Min() const { return {X, Y}; }
    Vector2 Max() const { return {X + Width, Y + Height}; }
    Vector2 Center() const { return {X + Width / 2, Y + Height / 2}; }
    Vector2 Size() const { return {Width, Height}; }
    // Includes the minimum edges, excludes the maximum ones.
    bool Contains(const Vector2& p) const { return p.x >= X && p.y >= Y && p.x < X + Width && p.y < Y + Height; }
    bool operator==(const Rect&) const = default;
};

// ---- rays and planes -----------------------------------------------------------------------

struct Ray {
    Vector3 Origin{0};
    Vector3 Direction{0, 0, 1};  // normalised by the constructor

    Ray() = default;
    // A direction shorter than 1e-5 is kept as zero.
    Ray(const Vector3& origin, const Vector3& direction);
    Vector3 GetPoint(float distance) const { return Origin + Direction * distance; }
};

// Points p with dot(Normal, p) + Distance = 0.
struct Plane {
    Vector3 Normal{0, 1, 0};
    float Distance = 0;

    Plane() = default;
    Plane(const Vector3& normal, float distance) : Normal(normal), Distance(distance) {}
    // The plane through `point` facing `normal` (normalised here).
    static Plane FromNormalAndPoint(const Vector3& normal, const Vector3& point);
    // The plane through three points, facing (b − a) × (c − a).
    static Plane FromPoints(const Vector3& a, const Vector3& b, const Vector3& c);

    float GetDistanceToPoint(const Vector3& point) const { return glm::dot(Normal, point) + Distance; }
    // Distance along the ray to the plane; none when the ray is parallel to the plane or the plane
    // lies behind the ray's origin.
    std::optional<float> Raycast(const Ray& ray) const;
};

}  // namespace TOVAMI::Engine
