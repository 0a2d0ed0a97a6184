#pragma once
// The level being played: title and difficulty, music length, building of tracks and notes, the
// per-frame update of tracks and notes, tempo tracker, progress bar and the end of play.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "common/SceneSingleton.h"
#include "engine/Camera.h"
#include "engine/Render.h"
#include "engine/Task.h"
#include "engine/audio/AudioSource.h"
#include "engine/Renderers.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "profile/LevelData.h"
#include "common/SceneName.h"

namespace TOVAMI::Gameplay::Controls {
class TrackControl;
}

namespace TOVAMI::Gameplay::Managers {

class LevelManager final : public Utils::Singleton::SceneSingleton<LevelManager> {
public:
    // ---- static session state (not reset per scene) ------------------------------------------
    inline static std::shared_ptr<Data::LevelData> LevelData;
    inline static float NowBpm = 120;
    inline static float MusicLength = 1;
    inline static std::array<std::int32_t, 2> ScreenSize{1920, 1080};
    inline static int AppliqueID = Engine::ShaderProperty::ToId("_YAdded");
    inline static float _bpmDuringTime = 0;

    // How the session leaves its scene (the result, or the return target). Set by the program
    // while no scene transitions exist; when empty the named scene is loaded directly if it is
    // registered.
    inline static std::function<void(const Global::SceneName&)> SceneRequest;
    static void GoToScene(const Global::SceneName& scene);

    // ---- scene parts (set by the scene builder) ------------------------------------------------
    Engine::Node* mLevel = nullptr;
    std::unique_ptr<Engine::Audio::AudioSource> mMusicSource;       // null without sound
    std::unique_ptr<Engine::Audio::AudioSource> mVideoMusicSource;  // null without sound
    Engine::Camera* mCamera = nullptr;
    // Drawn just in front of the background plane, behind the tracks.
    Engine::MeshRenderer* mBackGroundApplique = nullptr;
    Engine::UI::Image* mBackGround = nullptr;
    std::vector<std::shared_ptr<const Engine::Texture>> backGroundTextures;
    Engine::UI::Image* mProgressBar = nullptr;
    Engine::UI::Text* mMusicName = nullptr;
    Engine::UI::Text* mLevelHarder = nullptr;
    Engine::UI::Image* mLevelHarderImage = nullptr;
    std::vector<std::shared_ptr<const Engine::Texture>> levelHarderTextures;

    std::vector<Controls::TrackControl*> Tracks;
    bool GameOvered = false;
    int _bpmIndex = 0;

    static Engine::Node* LevelBaseTransform() { return Instance() ? Instance()->mLevel : nullptr; }
    static Engine::Audio::AudioSource* MusicSource() { return Instance() ? Instance()->mMusicSource.get() : nullptr; }
    static Engine::Camera* GameCamera() { return Instance() ? Instance()->mCamera : nullptr; }

    // The applique's private material (the tempo phase is written into its properties).
    const std::shared_ptr<Engine::Material>& AppliqueMaterial() const { return appliqueMaterial_; }

    void MatchScreenSize();
    void UpdateBpm();
    void UpdateTimeBar();
    Engine::Task<> CO_GameOver();
    // The level step.
    void OnFrame();

protected:
    void OnAwake() override;
    void Start() override;
    void Update() override { OnFrame(); }
    void OnDestroy() override;

private:
    std::shared_ptr<Engine::Material> appliqueMaterial_;
    bool ready_ = false;  // a level was handed in and the scene was set up for it
};

}  // namespace TOVAMI::Gameplay::Managers
