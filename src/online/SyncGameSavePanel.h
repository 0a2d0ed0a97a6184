#pragma once
// The small indicator of an upload (and of a gift-code request) in the top right corner: a chip
// that opens while the request runs, a spinning arc and an hourglass dot whose colour tells the
// outcome. At most one exists; it belongs to the current scene and goes with it.

#include "common/SceneSingleton.h"
#include "engine/Math.h"
#include "engine/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace TOVAMI::Network {

class SyncGameSavePanel final : public Utils::Singleton::SceneSingleton<SyncGameSavePanel> {
public:
    // Its canvas: over the screens, beneath the popups.
    static constexpr int SortingOrder = 900;
    static constexpr float TweenSeconds = 0.5f;

    // Makes the indicator when there is none, and shows it closed and clear.
    static void Launch();
    // Opens it in the default colour.
    static void SetUploading();
    // Closes it in the success colour.
    static void SetUploaded();
    // Keeps it open in the failure colour.
    static void SetUploadFailed();
    // Destroys it after `delay` seconds.
    static void DisposeDelay(float delay);
    static void Dispose();

    Engine::WeakRef<Engine::UI::RectTransform> rotation;  // spins
    Engine::WeakRef<Engine::UI::RectTransform> scalar;    // opens and closes (its height)
    Engine::WeakRef<Engine::UI::Image> hourglass;
    Engine::WeakRef<Engine::UI::Image> hourglassT;  // copy hourglass's colour
    Engine::WeakRef<Engine::UI::Image> hourglassB;
    float rollingSpeed = 300;  // degrees per second
    Engine::Vector2 maskScale{150, 84};
    Engine::Color defaultColor;
    Engine::Color succeedColor;
    Engine::Color failedColor;

    // The open height, 0 … maskScale.y (tests).
    float OpenHeight() const;
    Engine::Color CurrentColor() const;

protected:
    void OnAwake() override;
    void Update() override;

private:
    void Build();
    void TweenTo(float height, const Engine::Color& color);

    Engine::Tween _tweenScale;
    Engine::Tween _tweenColor;
    Engine::Tween dispose_;
    float angle_ = 0;
};

}  // namespace TOVAMI::Network
