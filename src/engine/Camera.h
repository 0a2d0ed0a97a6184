#pragma once
// A perspective camera on a node: it looks along the node's +Z with +Y up. Screen points are in
// pixels with the origin at the bottom-left corner.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Render.h"

namespace TOVAMI::Engine {

class Camera final : public Component {
public:
    // Vertical field of view, degrees.
    float FieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }
    float NearClipPlane() const { return near_; }
    float FarClipPlane() const { return far_; }
    void SetClipPlanes(float nearPlane, float farPlane) {
        near_ = nearPlane;
        far_ = farPlane;
    }
    // Width / height; the screen's unless set.
    float Aspect() const;
    void SetAspect(float aspect) { aspect_ = aspect; }
    void ResetAspect() { aspect_ = 0; }
    // Cameras draw in ascending depth.
    int Depth() const { return depth_; }
    void SetDepth(int depth) { depth_ = depth; }
    const Color& Background() const { return background_; }
    void SetBackground(const Color& color) { background_ = color; }
    bool ClearsColor() const { return clearColor_; }
    void SetClearsColor(bool clear) { clearColor_ = clear; }

    // Camera space: the node's placement without scale; +Z forward.
    Matrix4x4 WorldToCameraMatrix() const;
    // Left-handed perspective, clip z in −1 … 1.
    Matrix4x4 ProjectionMatrix() const;

    // The ray from the near plane through a screen point (z ignored).
    Ray ScreenPointToRay(const Vector3& screenPoint) const;
    // As above with the viewport in 0 … 1 on each axis.
    Ray ViewportPointToRay(const Vector2& viewportPoint) const;
    // Screen pixels, and z = distance in front of the camera along its forward axis.
    Vector3 WorldToScreenPoint(const Vector3& worldPoint) const;
    // Inverse of WorldToScreenPoint: z is the distance in front of the camera.
    Vector3 ScreenToWorldPoint(const Vector3& screenPoint) const;

    // The pure computation behind ScreenPointToRay, for a camera at `position` turned by `rotation`.
    static Ray ScreenPointToRay(const Vector3& position, const Quaternion& rotation, float fieldOfView, float aspect,
                                float nearPlane, const Vector2& screenSize, const Vector2& screenPoint);

    CameraView View() const;

private:
    Vector2 ScreenSize() const;

    float fieldOfView_ = 60;
    float near_ = 0.3f;
    float far_ = 1000;
    float aspect_ = 0;
    int depth_ = 0;
    Color background_{0, 0, 0, 1};
    bool clearColor_ = true;
};

}  // namespace TOVAMI::Engine
