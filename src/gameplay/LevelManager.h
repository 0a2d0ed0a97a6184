#pragma once
// The level being played: title and difficulty, music length, building of tracks and notes, the
// per-frame update of tracks and notes, tempo tracker, progress bar and the end of play.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/SceneName.h"
#include "common/SceneSingleton.h"
#include "engine/Camera.h"
#include "engine/Render.h"
#include "engine/Renderers.h"
#include "engine/Task.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "gameplay/PlaySession.h"
#include "gameplay/SettingsSubscription.h"
#include "gameplay/Wiring.h"

namespace TOVAMI::Gameplay::Managers {

class CameraManager;
class HapticManager;
class InstantiateManager;
class ScoreManager;
class StateManager;

class LevelManager final : public Utils::Singleton::SceneSingleton<LevelManager> {
public:
    inline static int AppliqueID = Engine::ShaderProperty::ToId("_YAdded");

    // How the session leaves its scene (the result, or the return target). Set by the program
    // while no scene transitions exist; when empty the named scene is loaded directly if it is
    // registered.
    inline static std::function<void(const Global::SceneName&)> SceneRequest;
    static void GoToScene(const Global::SceneName& scene);

    // What the HUD builder makes for the level.
    struct HudParts {
        Engine::UI::Image& mProgressBar;
        Engine::UI::Text& mMusicName;
        Engine::UI::Text& mLevelHarder;
        Engine::UI::Image& mLevelHarderImage;
        // Badge pictures by difficulty index.
        std::vector<std::shared_ptr<const Engine::Texture>> levelHarderTextures;
    };
    struct View {
        PlaySession& Session;
        Engine::Node& mLevel;     // root of the 3D level; the tracks are built under it
        Engine::Camera& mCamera;  // the game camera
        // The background plane (the builder gives it the level's picture) and the applique drawn
        // just in front of it, behind the tracks.
        Engine::MeshRenderer& mBackGround;
        Engine::MeshRenderer& mBackGroundApplique;
        HudParts Hud;
        InstantiateManager& Instantiate;
        CameraManager& Camera;
        StateManager& State;
        ScoreManager& Score;
        HapticManager& Haptics;
    };
    void Init(const View& view) { view_.Set(view); }
    const View& Parts() const { return *view_; }

    // The music player, and a second player at the UI volume; absent without a sound device.
    std::optional<Engine::Audio::AudioSource> mMusicSource;
    std::optional<Engine::Audio::AudioSource> mVideoMusicSource;

    bool GameOvered = false;
    int _bpmIndex = 0;

    PlaySession& Session() const { return view_->Session; }
    const std::vector<Controls::TrackControl*>& Tracks() const { return view_->Session.Tracks; }
    Engine::Node& LevelBaseTransform() const { return view_->mLevel; }
    Engine::Audio::AudioSource* MusicSource() { return mMusicSource ? &*mMusicSource : nullptr; }
    Engine::Camera& GameCamera() const { return view_->mCamera; }

    // The applique's private material (the tempo phase is written into its properties).
    const std::shared_ptr<Engine::Material>& AppliqueMaterial() const { return appliqueMaterial_; }

    void MatchScreenSize();
    void UpdateBpm();
    void UpdateTimeBar();
    // The end of play: every note still unjudged counts as missed (music shorter than the chart
    // must not leave notes out of the record), then the result is published and, 3 s later, the
    // scene left for the result.
    Engine::Task<> CO_GameOver();
    // The level step.
    void OnFrame();

protected:
    void OnAwake() override;
    void Start() override;
    void Update() override { OnFrame(); }
    void OnDestroy() override;

private:
    // The players' volumes and the hit-effect size of `settings`.
    void ApplySettings(const Global::GlobalSettings& settings);
    void MissUnjudgedNotes();

    Wired<View> view_;
    SettingsSubscription settings_;
    std::shared_ptr<Engine::Material> appliqueMaterial_;
    bool ready_ = false;  // a level was handed in and the scene was set up for it
};

}  // namespace TOVAMI::Gameplay::Managers
