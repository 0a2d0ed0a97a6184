/*
 * Turns a camera node's placement and lens settings into matrices, and maps points between the
 * world and the screen. Nothing is cached: each call reads the node and the application's screen
 * again, so a moved node or a resized screen counts at once. World to screen goes through the two
 * matrices, while the way back is computed directly from the tangent of half the field of view.
 */
#include "engine/Camera.h"

#include <cmath>

#include <glm/ext/matrix_clip_space.hpp>

#include "engine/Application.h"

namespace TOVAMI::Engine {

Vector2 Camera::ScreenSize() const {
    const Screen& screen = App().GetScreen();
    return Vector2(static_cast<float>(screen.Width), static_cast<float>(screen.Height));
}

float Camera::Aspect() const {
    if (aspect_ > 0) return aspect_;
    const Vector2 size = ScreenSize();
    // A screen without height gives a square aspect instead of a division by zero.
    return size.y > 0 ? size.x / size.y : 1.0f;
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
    const Node& node = GetNode();
    return glm::inverse(TRS(node.Position(), node.Rotation(), Vector3(1)));
}

Matrix4x4 Camera::ProjectionMatrix() const {
    return glm::perspectiveLH_NO(fieldOfView_ * Deg2Rad, Aspect(), near_, far_);
}

Ray Camera::ScreenPointToRay(const Vector3& position, const Quaternion& rotation, float fieldOfView, float aspect,
                             float nearPlane, const Vector2& screenSize, const Vector2& screenPoint) {
    const float ndcX = screenSize.x > 0 ? screenPoint.x / screenSize.x * 2.0f - 1.0f : 0.0f;
    const float ndcY = screenSize.y > 0 ? screenPoint.y / screenSize.y * 2.0f - 1.0f : 0.0f;
    const float tanHalf = std::tan(fieldOfView * Deg2Rad * 0.5f);
    // The point on the plane one unit ahead. With a 60 degree field of view on 1920 × 1080, pixel
    // (1920, 540) has ndc (1, 0) and gives about (1.026, 0, 1).
    const Vector3 local(ndcX * tanHalf * aspect, ndcY * tanHalf, 1.0f);
    const Vector3 direction = rotation * local;
    // Local z is 1, so scaling by nearPlane starts the ray exactly on the near plane, also off the
    // centre.
    return Ray(position + direction * nearPlane, direction);
}

Ray Camera::ScreenPointToRay(const Vector3& screenPoint) const {
    const Node& node = GetNode();
    return ScreenPointToRay(node.Position(), node.Rotation(), fieldOfView_, Aspect(), near_, ScreenSize(),
                            Vector2(screenPoint));
}

Ray Camera::ViewportPointToRay(const Vector2& viewportPoint) const {
    const Vector2 size = ScreenSize();
    return ScreenPointToRay(Vector3(viewportPoint * size, 0));
}

Vector3 Camera::WorldToScreenPoint(const Vector3& worldPoint) const {
    const Vector3 local = MultiplyPoint(WorldToCameraMatrix(), worldPoint);
    const Vector3 ndc = MultiplyPointProjective(ProjectionMatrix(), local);
    const Vector2 size = ScreenSize();
    // z is the camera-space distance, not the nonlinear clip depth, because ScreenToWorldPoint
    // scales by it.
    return Vector3((ndc.x + 1.0f) * 0.5f * size.x, (ndc.y + 1.0f) * 0.5f * size.y, local.z);
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screenPoint) const {
    const Node& node = GetNode();
    const Vector2 size = ScreenSize();
    const float ndcX = size.x > 0 ? screenPoint.x / size.x * 2.0f - 1.0f : 0.0f;
    const float ndcY = size.y > 0 ? screenPoint.y / size.y * 2.0f - 1.0f : 0.0f;
    const float tanHalf = std::tan(fieldOfView_ * Deg2Rad * 0.5f);
    const Vector3 local(ndcX * tanHalf * Aspect() * screenPoint.z, ndcY * tanHalf * screenPoint.z, screenPoint.z);
    return node.Position() + node.Rotation() * local;
}

CameraView Camera::View() const {
    CameraView view;
    view.View = WorldToCameraMatrix();
    view.Projection = ProjectionMatrix();
    view.Position = GetNode().Position();
    const Vector2 size = ScreenSize();
    view.Viewport = Rect{0, 0, size.x, size.y};
    view.Background = background_;
    view.ClearColor = clearColor_;
    return view;
}

}  // namespace TOVAMI::Engine
