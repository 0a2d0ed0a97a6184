#pragma once
// The central scene's store: a panel of its own that leads back where it was opened from.

#include "screens/CentralPanelManager.h"

namespace TOVAMI::GameUI::Central {

class StorePanel final : public CentralPanelBase {
public:
    inline static StorePanel* Instance = nullptr;

    TOVAMI::Global::SceneName GetSceneName() const override;

protected:
    void OnPanelInit() override { Instance = this; }
    void OnPanelOpen() override;
    void OnPanelClose() override {}
    void OnDestroy() override {
        if (Instance == this) Instance = nullptr;
    }
};

}  // namespace TOVAMI::GameUI::Central
