#pragma once
// The level panel of the central scene (state "Level"): the levels of the chosen chapter as a
// column of pooled cards scrolled by swiping, the wheel or the arrow keys; the selected level's
// illustration, best result, BPM and lock; a looping preview of its music (muffled while it is
// locked); the difficulty selector; the unlock popup; and the start of play. It remembers the last
// level per chapter ("LevelSelect_LastLevels_V3_" + chapter) in the profile.
//
// Nothing here waits for a load: the illustrations, the preview music and the chart load on the
// workers and are shown or used when they arrive.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ObjectPoolQueue.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/Task.h"
#include "engine/Tween.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "profile/LevelHarder.h"
#include "screens/CentralPanelManager.h"

namespace TOVAMI::Engine {
class Node;
namespace UI {
class Button;
class Image;
class Text;
}  // namespace UI
}  // namespace TOVAMI::Engine
namespace TOVAMI::Data {
class ChapterData;
class LevelData;
}  // namespace TOVAMI::Data
namespace TOVAMI::Global::Components {
class LoopAudioLowPass;
}

namespace TOVAMI::GameUI::Central {

class LevelUnlockPopup;
class SelectLevelCard;
struct LevelCardArt;
class UIScrollGetter;

class SelectLevelPanel final : public CentralPanelBase {
public:
    static constexpr std::string_view LastLevelKeyBase = "LevelSelect_LastLevels_V3_";
    static constexpr int PoolLength = 12;
    static constexpr float CardStep = -200;  // canvas units from one level's card to the next
    static constexpr float WindowBefore = -2, WindowAfter = 6;  // cards exist for i − scroll in here

    struct Parts {
        Engine::UI::Button& backButton;
        Engine::UI::Button& homeButton;
        Engine::UI::Button& startButton;
        Engine::UI::Text& startButtonText;
        LevelUnlockPopup& unlockPopup;
        UIScrollGetter& scrollGetter;
        Engine::Node& cardTransform;
        Engine::UI::Image& illustration;
        Engine::UI::Image& backGroundIllustration;  // the panel's background: the same picture
        Engine::Node& unlockedInfoTrans;
        Engine::Node& lockedInfoTrans;
        Engine::Node& lockedTrans;
        Engine::Node& officialTrans;
        Engine::UI::Text& chapterTitle;
        Engine::UI::Text& musicName;
        Engine::UI::Text& composerName;
        Engine::UI::Text& scoreText;
        Engine::UI::Text& accuracyText;
        Engine::UI::Text& bpmText;
        Engine::UI::Text& comboText;
        Engine::UI::Text& unlockLogicText;
        std::vector<Engine::UI::Image*> results;  // the best result's badge, by result level
    };
    void Init(const Parts& parts, std::shared_ptr<const LevelCardArt> art);

    TOVAMI::Global::SceneName GetSceneName() const override;

    // The chapter whose levels are listed (set by the chapter panel before it switches here).
    static const std::shared_ptr<Data::ChapterData>& ChapterData();
    static void SetChapterData(std::shared_ptr<Data::ChapterData> chapter);
    // The chapter's levels in order (none without a chapter).
    static const std::vector<std::shared_ptr<Data::LevelData>>& LevelData();
    static SelectLevelPanel* Instance() { return instance_.Get(); }
    static bool IsChapterLocked() { return _isChapterLocked; }

    // The stored last level of a chapter, defaulting to its first level; `levelIndex`: its place
    // in the listed chapter, 0 when it is not there.
    static std::string GetLastLevel(const std::string& chapterId, int& levelIndex);
    static void SetLastLevel(const std::string& chapterId, const std::string& levelId);

    // Selects level `index` (runs on by itself while the preview music loads).
    void UpdateIndex(int index);
    // The difficulty changed: the selection shows it.
    void UpdateHarder(Data::LevelHarder harder);
    void UpdateResultData();
    // The start button: plays the selected level, or offers to unlock it or its chapter.
    void StartGame();
    void CheckChapterUnlock();
    void CheckLevelUnlock(const Data::LevelData& data, Data::LevelHarder harder);
    // Loads every level's small illustration (after releasing the loaded ones with `unload`).
    void LoadIllustrationPreviews(bool unload);
    void UnloadIllustrationPreviews();

    // "BPM 120" or "BPM 90-180"; "ACC 98.50%".
    static std::string BpmText(const std::array<float, 2>& previewBpm);
    static std::string AccuracyText(float accuracy);

    // State, for the tests and the benchmark.
    int LastIndex() const { return _lastIndex; }
    bool IsLoadingPreviewClip() const { return _isLoadingPreviewClip; }
    bool IsStarting() const { return starting_; }
    const std::vector<SelectLevelCard*>& LevelCardsCache() const { return LevelCardsCache_; }
    const std::vector<std::shared_ptr<const Engine::Texture>>& IllustrationPreviewsCache() const {
        return IllustrationPreviewsCache_;
    }
    // The preview loop; null without sound.
    TOVAMI::Global::Components::LoopAudioLowPass* PreviewAudio() const { return preview_.get(); }
    const Engine::Audio::ClipPtr& LastPreviewClip() const { return _lastPreviewClip; }
    const Parts& Part() const { return *parts_; }

    // Forgets the chapter and the live panel (tests: a new run).
    static void ResetStatics();

protected:
    void OnPanelInit() override;
    void OnPanelOpen() override;
    void OnPanelClose() override;
    void AfterPanelClose() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    Engine::Task<> Select(int index);
    Engine::Task<> LoadPreviewClip(std::shared_ptr<Data::LevelData> level, std::uint32_t opening);
    Engine::Task<> LoadIllustration(std::shared_ptr<Data::LevelData> level, std::uint32_t opening);
    Engine::Task<> LoadIllustrationPreview(std::size_t index, std::string path, std::uint32_t opening);
    Engine::Task<> Play(std::shared_ptr<Data::LevelData> level, Data::LevelHarder harder);
    Engine::Task<> DropOnWorker(Engine::Audio::ClipPtr clip);
    void ShowIllustration(const std::shared_ptr<const Engine::Texture>& picture);
    void ReleaseIllustration();
    void ReleasePreviewClip();
    void RefreshLocks();
    void MoveIntoView(int step);
    void StopListening();

    inline static Engine::WeakRef<SelectLevelPanel> instance_;
    inline static bool _isChapterLocked = false;

    std::optional<Parts> parts_;
    std::shared_ptr<const LevelCardArt> art_;
    std::unique_ptr<Utils::Pool::ObjectPoolQueue<SelectLevelCard>> LevelCardsPool_;
    std::vector<SelectLevelCard*> LevelCardsCache_;
    std::vector<std::shared_ptr<const Engine::Texture>> IllustrationPreviewsCache_;
    std::vector<std::string> previewPaths_;  // the small illustrations asked for, to release
    std::vector<bool> levelLocked_;          // by level: the card shows the lock

    // The preview loop on its own source (before the loop: the loop goes first).
    std::optional<Engine::Audio::AudioSource> previewSource_;
    std::unique_ptr<TOVAMI::Global::Components::LoopAudioLowPass> preview_;
    Engine::Tween previewFade_;

    bool _indexUpdated = false;
    bool _isLoadingPreviewClip = false;
    bool starting_ = false;
    int _lastIndex = -1;
    std::shared_ptr<Data::LevelData> _lastIllustration;  // the level whose illustration is shown
    std::shared_ptr<Data::LevelData> _lastPreviewLevel;  // the level whose preview plays
    Engine::Audio::ClipPtr _lastPreviewClip;
    int illustrationsLoading_ = 0;
    std::uint32_t opening_ = 0;   // counts openings: loads of an earlier one are dropped
    std::uint32_t revision_ = 0;  // counts refreshes: cards redraw their results and locks
    int cancel_ = 0;
};

// The panel's view under `parent` (stretched over it), with its difficulty selector and unlock
// popup.
SelectLevelPanel& BuildLevelPanel(Engine::Node& parent);

}  // namespace TOVAMI::GameUI::Central
