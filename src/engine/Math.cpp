/*
 * Converts between Euler angles, quaternions and matrices, and intersects rays with planes. Euler
 * and EulerAngles rely on the same axis order, so they have to change together. AngleAxis,
 * LookRotation and the Ray constructor catch near-zero vectors before dividing by their length.
 */
#include "engine/Math.h"

#include <cmath>

namespace TOVAMI::Engine {

Quaternion Euler(const Vector3& degrees) {
    const Quaternion qx = glm::angleAxis(degrees.x * Deg2Rad, Vector3(1, 0, 0));
    const Quaternion qy = glm::angleAxis(degrees.y * Deg2Rad, Vector3(0, 1, 0));
    const Quaternion qz = glm::angleAxis(degrees.z * Deg2Rad, Vector3(0, 0, 1));
    // EulerAngles reads its matrix entries for exactly this product; another order would break the
    // round trip.
    return qy * qx * qz;
}

namespace {
float WrapDegrees(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    // A tiny negative such as -1e-6 becomes exactly 360 when 360 is added in float32, so it is
    // brought back to 0 here.
    if (d >= 360.0f) d -= 360.0f;
    return d;
}
}  // namespace

Vector3 EulerAngles(const Quaternion& rotation) {
    // Decompose R = Ry · Rx · Rz. With the column-major matrix m[col][row]:
    // m[2][1] = −sin x, m[2][0] = sin y cos x, m[2][2] = cos y cos x, m[0][1] = cos x sin z, m[1][1] = cos x cos z.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    // Rounding can push the sine just past 1, where asin would give NaN.
    const float sx = Clamp(-m[2][1], -1.0f, 1.0f);
    const float x = std::asin(sx);
    float y, z;
    // Holds up to a tilt of about 89.7 degrees; beyond it cos x nears zero and y and z can't be
    // told apart.
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put the whole turn about the vertical into y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return Vector3(WrapDegrees(x * Rad2Deg), WrapDegrees(y * Rad2Deg), WrapDegrees(z * Rad2Deg));
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    const float length = glm::length(axis);
    if (length < 1e-6f) return IdentityRotation();
    return glm::angleAxis(degrees * Deg2Rad, axis / length);
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    if (glm::length(forward) < 1e-6f) return IdentityRotation();
    const Vector3 f = glm::normalize(forward);
    Vector3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) r = glm::cross(Vector3(1, 0, 0), f);  // up parallel to forward
    // Reached when forward itself lies along X.
    if (glm::length(r) < 1e-6f) r = glm::cross(Vector3(0, 0, 1), f);
    r = glm::normalize(r);
    const Vector3 u = glm::cross(f, r);
    return glm::quat_cast(glm::mat3(r, u, f));
}

Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    const glm::mat3 r = glm::mat3_cast(rotation);
    Matrix4x4 m(1.0f);
    // Scaling whole columns makes the scale act before the rotation, along the local axes.
    m[0] = Vector4(r[0] * scale.x, 0);
    m[1] = Vector4(r[1] * scale.y, 0);
    m[2] = Vector4(r[2] * scale.z, 0);
    m[3] = Vector4(position, 1);
    return m;
}

Vector3 MultiplyPointProjective(const Matrix4x4& m, const Vector3& p) {
    const Vector4 v = m * Vector4(p, 1.0f);
    if (v.w == 0.0f) return Vector3(v);
    return Vector3(v) / v.w;
}

Ray::Ray(const Vector3& origin, const Vector3& direction) : Origin(origin) {
    const float length = glm::length(direction);
    // A zero direction makes Plane::Raycast report no hit, as its denominator is then 0.
    Direction = length < 1e-5f ? Vector3(0) : direction / length;
}

Plane Plane::FromNormalAndPoint(const Vector3& normal, const Vector3& point) {
    const Vector3 n = glm::normalize(normal);
    return Plane(n, -glm::dot(n, point));
}

Plane Plane::FromPoints(const Vector3& a, const Vector3& b, const Vector3& c) {
    return FromNormalAndPoint(glm::cross(b - a, c - a), a);
}

std::optional<float> Plane::Raycast(const Ray& ray) const {
    const float denominator = glm::dot(ray.Direction, Normal);
    const float numerator = -glm::dot(ray.Origin, Normal) - Distance;
    if (std::fabs(denominator) < 1e-6f) return std::nullopt;
    // From (0, 5, 0) straight down to the plane y = 3 (Normal +Y, Distance -3): -2 / -1 = 2.
    const float enter = numerator / denominator;
    if (enter < 0) return std::nullopt;
    return enter;
}

}  // namespace TOVAMI::Engine
