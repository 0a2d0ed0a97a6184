/*
 * Runs the level list of the current chapter: a scrolling column of pooled cards, the details of
 * the selected level, its looping preview, and the way into play or the unlock popup. Selection
 * goes through Select, which stores the index, updates difficulty and texts, and starts the
 * picture and music loads; LateUpdate then passes the state to the cards in view. Loads carry the
 * value of opening_ they began with and drop results that come too late. BuildLevelPanel creates
 * the nodes and must call Init before the panel is initialised.
 */
#include "screens/LevelPanel.h"
// Ahead of the popup and sound headers, whose GameUI::Global would hide the names it takes from
// TOVAMI::Global.
#include "screens/TransitionManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "common/NumberText.h"
#include "common/PopupManager.h"
#include "common/SceneDatabase.h"
#include "common/TweenHelper.h"
#include "common/UISoundManager.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/audio/AudioEngine.h"
#include "engine/ui/Widgets.h"
#include "gameplay/PlaySession.h"
#include "localisation/LanguageManager.h"
#include "profile/ChapterData.h"
#include "profile/GlobalResultSave.h"
#include "profile/GlobalUnlockSystem.h"
#include "profile/LevelData.h"
#include "profile/LevelDataHelper.h"
#include "profile/LoopAudio.h"
#include "profile/TovPrefs.h"
#include "screens/LevelHarderSelector.h"
#include "screens/LevelUnlockPopup.h"
#include "screens/ReturnTargets.h"
#include "screens/SelectLevelCard.h"
#include "screens/SelectionLook.h"
#include "screens/UIScrollGetter.h"

namespace TOVAMI::GameUI::Central {

using namespace Engine::UI;
using Engine::TextAnchor;
using Engine::Vector2;
namespace Colors = Engine::Colors;
using Build::TextRole;
using Data::LevelDataHelper;
using Data::LevelHarder;
using Global::Managers::UISoundManager;
using Global::Popup::PopupCustomInfo;
using Global::Popup::PopupManager;
using Language::LanguageManager;
using TOVAMI::Global::GlobalUnlockSystem;
using TOVAMI::Global::SceneDatabase;

namespace {

constexpr float LevelSwipeSpeed = 1080.0f / 200.0f;  // a swipe across one card moves the column by one
constexpr float PreviewFadeSeconds = 0.25f;
constexpr float CloseFadeSeconds = 0.2f;

// The chapter is kept apart from the panel object, so it can be set before a panel exists and
// stays until it is replaced or ResetStatics runs.
std::shared_ptr<Data::ChapterData>& ChapterSlot() {
    static std::shared_ptr<Data::ChapterData> chapter;
    return chapter;
}

void ErrorPopup(const std::string& text) {
    PopupManager::PopupSingleStatic(text, {}, PopupCustomInfo{false, true, true, "basic.error"});
}

}  // namespace

// ---- statics ------------------------------------------------------------------------------------

const std::shared_ptr<Data::ChapterData>& SelectLevelPanel::ChapterData() {
    return ChapterSlot();
}
void SelectLevelPanel::SetChapterData(std::shared_ptr<Data::ChapterData> chapter) {
    ChapterSlot() = std::move(chapter);
}

// Without a chapter this gives a shared empty list, so callers can loop without a null check. The
// reference points into the current chapter and must not be kept once SetChapterData may have let
// go of it.
const std::vector<std::shared_ptr<Data::LevelData>>& SelectLevelPanel::LevelData() {
    static const std::vector<std::shared_ptr<Data::LevelData>> none;
    return ChapterSlot() ? ChapterSlot()->levelData : none;
}

void SelectLevelPanel::ResetStatics() {
    ChapterSlot().reset();
    _isChapterLocked = false;
}

// Searches the current chapter's list, so SetChapterData must have run for the same chapter. If
// the stored id is no longer in the list, the index falls back to 0 while the returned id is still
// the stored one.
std::string SelectLevelPanel::GetLastLevel(const std::string& chapterId, int& levelIndex) {
    const auto& levels = LevelData();
    const std::string first = levels.empty() ? std::string() : levels.front()->identifier;
    const std::string id =
        TOVAMI::Global::TovPrefs::GetString(std::string(LastLevelKeyBase) + chapterId, first);
    levelIndex = 0;
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (levels[i]->identifier == id) {
            levelIndex = static_cast<int>(i);
            break;
        }
    return id;
}

void SelectLevelPanel::SetLastLevel(const std::string& chapterId, const std::string& levelId) {
    TOVAMI::Global::TovPrefs::SetString(std::string(LastLevelKeyBase) + chapterId, levelId);
}

std::string SelectLevelPanel::BpmText(const std::array<float, 2>& bpm) {
    const float x = bpm[0], y = bpm[1];
    // A relative tolerance with a tiny floor. For 120 and 120.00005 it is about 0.00012, so one
    // number is shown. For two zeros the relative part is 0, and without the floor the strict
    // comparison would fail and give a range.
    const float tolerance = std::max(1e-6f * std::max(std::abs(x), std::abs(y)), 8 * FLT_TRUE_MIN);
    if (std::abs(y - x) < tolerance) return "BPM " + Utils::FormatFloat(x);
    return "BPM " + Utils::FormatFloat(x) + "-" + Utils::FormatFloat(y);
}

std::string SelectLevelPanel::AccuracyText(float accuracy) {
    const double percent = static_cast<double>(accuracy * 100.0f);
    // Rounds to two decimals before printing: 0.98764 becomes 98.764, then 9876.4, which rounds to
    // 9876 and is shown as ACC 98.76%.
    const double rounded = std::nearbyint(percent * 100) / 100;  // halves to even
    char text[32];
    std::snprintf(text, sizeof text, "ACC %.2f%%", rounded);
    return text;
}

TOVAMI::Global::SceneName SelectLevelPanel::GetSceneName() const {
    return SceneDatabase::SelectLevel;
}

void SelectLevelPanel::Init(const Parts& parts, std::shared_ptr<const LevelCardArt> art) {
    parts_.emplace(parts);
    art_ = std::move(art);
}

// ---- life -----------------------------------------------------------------------------------------

void SelectLevelPanel::OnPanelInit() {
    // A weak reference, so the static access to the panel does not keep it alive.
    instance_ = Engine::WeakRef<SelectLevelPanel>(this);
    const Parts& p = *parts_;
    p.backButton.OnClick().Add([] {
        // The target is looked up at the click, not here, so it follows what was recorded last for
        // this scene.
        TransitionManager::DoScene(GetSceneToGo(*SceneDatabase::SelectLevel.State), TransitionType::Loading);
    });
    p.homeButton.OnClick().Add(
        [] { TransitionManager::DoScene(SceneDatabase::Home, TransitionType::Loading); });
    p.startButton.OnClick().Add([this] { StartGame(); });
    // Built once and kept between openings. The factory captures its own share of the art instead
    // of the panel, so building a card does not depend on art_ staying unchanged.
    if (!LevelCardsPool_) {
        std::shared_ptr<const LevelCardArt> art = art_;
        LevelCardsPool_ = std::make_unique<Utils::Pool::ObjectPoolQueue<SelectLevelCard>>(
            [art](Engine::Node& parent) -> SelectLevelCard& { return BuildSelectLevelCard(parent, art); },
            PoolLength, p.cardTransform);
    }
    UIScrollGetter& picker = p.scrollGetter;
    picker.SetAxis(LayoutAxis::Vertical);
    // The picker reports key steps and the submit key here; swipes move its scroll index, which
    // LateUpdate reads.
    picker.SetStepHandler([this](int step) { MoveIntoView(step); });
    picker.OnSubmitted().Add([this] { StartGame(); });

    // Without an audio engine preview_ stays null, and the code that uses it tests for that, so
    // the list works silently.
    if (Engine::Audio::AudioEngine* audio = App().GetAudio()) {
        previewSource_.emplace(audio->GetMixer());
        preview_ = std::make_unique<TOVAMI::Global::Components::LoopAudioLowPass>(
            *previewSource_, App().GetTime(), App().GetTweens());
        // The filter settings are in place before Awake. Select switches this muffled sound on for
        // a locked level and off for an open one.
        preview_->passFreq = 700;
        preview_->passRes = 1.4f;
        preview_->passVolume = 0.7f;
        preview_->passDuration = 0.6f;
        preview_->passCurve = Engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
        preview_->Awake();
    }
}

void SelectLevelPanel::OnPanelOpen() {
    // Loads started under an earlier number find that it no longer matches when they resume, and
    // leave the new opening's state alone.
    ++opening_;
    RecordReturnTargets(SceneDatabase::SelectLevel, {.Game = true, .LevelPanel = false, .StorePanel = true});
    const auto& levels = LevelData();
    const int count = static_cast<int>(levels.size());
    UIScrollGetter& picker = parts_->scrollGetter;
    picker.Init(
        std::max(count - 3, 1), [&picker] { return picker.FrameMovement().y; }, nullptr);
    const std::shared_ptr<Data::ChapterData>& chapter = ChapterData();
    _isChapterLocked = chapter && !GlobalUnlockSystem::IsChapterUnlocked(chapter->identifier);
    parts_->chapterTitle.SetText(chapter ? chapter->ChapterTitle() : std::string());
    // One empty place per level; LateUpdate fills those in view. It has to match the current
    // chapter, which may differ from the last opening's.
    LevelCardsCache_.assign(levels.size(), nullptr);
    // Needs _isChapterLocked from just above, since a locked chapter locks its whole list.
    RefreshLocks();
    starting_ = false;

    int index = 0;
    if (chapter) GetLastLevel(chapter->identifier, index);
    // The column is moved to the remembered level directly. The selection that follows is the
    // first of this opening, so Select skips its test for a resting column and its sound.
    picker.SetScrollIndex(static_cast<float>(index));
    UpdateIndex(index);
    LoadIllustrationPreviews(true);

    if (EventSystem* events = EventSystem::Current()) {
        events->Focus(&picker);
        // Drops a handler left from before, so that one cancel press does not act twice.
        StopListening();
        cancel_ = events->OnCancel().Add([this] {
            // While the unlock popup is open, cancel must not also leave the screen behind it.
            if (!parts_->unlockPopup.IsOpen()) parts_->backButton.Press();
        });
    }
}

// Stops input and starts the sound fade, but leaves cards and pictures in place, as the panel may
// still be visible. AfterPanelClose gives them back.
void SelectLevelPanel::OnPanelClose() {
    StopListening();
    // The preview fades with the panel.
    if (preview_) {
        previewFade_.Kill();
        previewFade_ = preview_->DoVolumeFactor(0, CloseFadeSeconds);
    }
}

void SelectLevelPanel::AfterPanelClose() {
    for (SelectLevelCard*& card : LevelCardsCache_) {
        if (card) LevelCardsPool_->ReturnObject(card);
        card = nullptr;
    }
    // Back to the state before a first selection, so the next opening treats its level as new even
    // when the index is the same. The -1 also makes an illustration load still under way drop its
    // result.
    _indexUpdated = false;
    _lastIndex = -1;
    ReleaseIllustration();
    ReleasePreviewClip();
    _isLoadingPreviewClip = false;
    UnloadIllustrationPreviews();
}

void SelectLevelPanel::OnDestroy() {
    StopListening();
    previewFade_.Kill();  // it drives the source, which goes with the panel
    preview_.reset();
    // The reference may already belong to a newer panel, which must stay registered.
    if (instance_.Is(this)) instance_.Reset();
}

// Can be called repeatedly: 0 stands for no handler, and a second call finds nothing to remove.
void SelectLevelPanel::StopListening() {
    if (EventSystem* events = EventSystem::Current(); events && cancel_) events->OnCancel().Remove(cancel_);
    cancel_ = 0;
}

// ---- the column -----------------------------------------------------------------------------------

void SelectLevelPanel::RefreshLocks() {
    const auto& levels = LevelData();
    levelLocked_.assign(levels.size(), false);
    // A level counts as locked in the list when none of its difficulties is open. One with a
    // single open difficulty looks unlocked here, while Select can still show the lock for the
    // current difficulty.
    for (std::size_t i = 0; i < levels.size(); ++i)
        levelLocked_[i] = _isChapterLocked || levels[i]->UnlockedHarder() == LevelHarder::None;
    // Passed to the cards next to the difficulty, so a refresh shows up as a new number even when
    // the difficulty is the same.
    ++revision_;
}

void SelectLevelPanel::LateUpdate() {
    // Cards exist just for the rows near the scroll position. A row that leaves the window returns
    // its card to the pool, and one that enters takes a card from it, so a long chapter needs no
    // more cards than the window holds.
    if (!parts_ || !isOpened()) return;
    const auto& levels = LevelData();
    const float scroll = parts_->scrollGetter.ScrollIndex();
    const LevelHarder harder = LevelHarderSelector::CurrentHarder();
    for (std::size_t i = 0; i < levels.size() && i < LevelCardsCache_.size(); ++i) {
        // Distance in rows from the scroll position: row 5 at scroll 3.5 gives 1.5, and the card
        // is placed 1.5 times CardStep from the column's origin.
        const float x = static_cast<float>(i) - scroll;
        SelectLevelCard*& card = LevelCardsCache_[i];
        if (x > WindowAfter || x < WindowBefore) {
            if (card) LevelCardsPool_->ReturnObject(card);
            // Cleared together with the return: the pool may hand the same card to another row,
            // and two rows must not drive it.
            card = nullptr;
            continue;
        }
        if (!card) {
            card = LevelCardsPool_->PrepareObject();
            // A reused card still carries its old row, so the index and the click handler are set
            // again each time one is taken.
            card->Init(static_cast<int>(i), [this](int index) { UpdateIndex(index); });
        }
        // The rows in view are given their full state each frame. Changes to selection, locks,
        // difficulty or pictures therefore need no message to the cards, just the updated fields.
        card->SetLevel(levels[i]);
        card->SetAnchorPos({0, x * CardStep});
        card->SetHarder(harder, revision_);
        card->SetSelected(static_cast<int>(i) == _lastIndex);
        card->SetLocked(levelLocked_[i]);
        // Stays null until the small picture has arrived, or for good if there is none.
        card->SetIllustration(i < IllustrationPreviewsCache_.size() ? IllustrationPreviewsCache_[i]
                                                                    : nullptr);
    }
}

// The arrow keys: the neighbour of the selection is selected and the column follows it.
void SelectLevelPanel::MoveIntoView(int step) {
    const int count = static_cast<int>(LevelData().size());
    // Nothing to step from before the first selection or in an empty chapter.
    if (count == 0 || _lastIndex < 0) return;
    // Steps past either end stay on the end level, which the next line then treats as no move.
    const int target = std::clamp(_lastIndex + step, 0, count - 1);
    if (target == _lastIndex) return;
    UpdateIndex(target);
    if (_lastIndex != target) return;  // not taken (moving, or a preview still loading)
    UIScrollGetter& picker = parts_->scrollGetter;
    // Scrolls just far enough to bring the target into the four rows: with top 2, rows 2 to 5 are
    // in view, so target 6 steps by 1 and target 1 steps by -1.
    const int top = picker.CurrentIndex();
    if (target < top)
        picker.Step(target - top);
    else if (target > top + 3)
        picker.Step(target - top - 3);
}

void SelectLevelPanel::LoadIllustrationPreviews(bool unload) {
    if (unload) UnloadIllustrationPreviews();
    const auto& levels = LevelData();
    // Sized before the loads start, because a load writes its picture by index.
    IllustrationPreviewsCache_.assign(levels.size(), nullptr);
    previewPaths_.clear();
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // The paths are remembered because UnloadIllustrationPreviews releases by path, including
        // those whose load found nothing.
        previewPaths_.push_back(levels[i]->PathBase() + "/Illustration_Mini");
        Run(LoadIllustrationPreview(i, previewPaths_.back(), opening_));
    }
}

Engine::Task<> SelectLevelPanel::LoadIllustrationPreview(std::size_t index, std::string path,
                                                         std::uint32_t opening) {
    const auto request = Engine::Resources::LoadAsync<Engine::Texture>(path);
    co_await request;
    // A missing one stays empty.
    if (opening == opening_ && index < IllustrationPreviewsCache_.size())
        IllustrationPreviewsCache_[index] = request->Asset();
}

void SelectLevelPanel::UnloadIllustrationPreviews() {
    IllustrationPreviewsCache_.clear();
    for (const std::string& path : previewPaths_) Engine::Resources::Release(path);
    previewPaths_.clear();
}

// ---- selection ------------------------------------------------------------------------------------

void SelectLevelPanel::UpdateIndex(int index) {
    // Starts Select without waiting for its end. The part before its first wait has run on return,
    // which MoveIntoView relies on when it reads _lastIndex.
    Run(Select(index));
}

void SelectLevelPanel::UpdateHarder(LevelHarder /*harder*/) {
    // Selecting the same index again takes the refresh path of Select, which reads the new
    // difficulty itself.
    if (isOpened() && _lastIndex >= 0) UpdateIndex(_lastIndex);
}

Engine::Task<> SelectLevelPanel::Select(int index) {
    const auto& levels = LevelData();
    if (index < 0 || index >= static_cast<int>(levels.size())) co_return;
    // The same level again (a difficulty or an unlock changed) only refreshes what is shown.
    const bool refresh = _indexUpdated && index == _lastIndex;
    // One preview load at a time: another level is refused until the music has arrived, while a
    // refresh of the current one still passes.
    if (_isLoadingPreviewClip && !refresh) co_return;
    if (!_indexUpdated) {
        // The first selection of an opening is made by code, not by the player, so it is taken
        // without the scroll test or the sound.
        _indexUpdated = true;
    } else if (!refresh) {
        const float scroll = parts_->scrollGetter.ScrollIndex();
        // A press while the column moves or is pulled past its ends does not select. With ten
        // levels the scroll index must lie between -0.1 and 9.1.
        if (!UIScrollGetter::IsAtRest(scroll) || scroll < -0.1f ||
            scroll > static_cast<float>(levels.size()) - 0.9f)
            co_return;
        UISoundManager::Play("Selector_Change_0");
    }

    // Compared before _lastIndex is overwritten. After opening, _lastIndex is -1, so the first
    // selection counts as changed and loads its picture and music.
    const bool changed = index != _lastIndex;
    _lastIndex = index;
    // An own share of the level, as the function waits further down and the chapter could be
    // replaced meanwhile.
    const std::shared_ptr<Data::LevelData> level = levels[static_cast<std::size_t>(index)];
    const std::shared_ptr<Data::ChapterData>& chapter = ChapterData();
    if (chapter) SetLastLevel(chapter->identifier, level->identifier);
    // May switch the difficulty when this level lacks the current one. That calls UpdateHarder and
    // enters Select again for the same index, which is a plain refresh because _lastIndex is
    // already set above.
    LevelHarderSelector::SetValidHarder(level->levelHarder);
    LevelHarderSelector::ShowRatings(level.get());

    const Parts& p = *parts_;
    if (changed) {
        // The small picture stands in until the full one arrives.
        ReleaseIllustration();
        if (static_cast<std::size_t>(index) < IllustrationPreviewsCache_.size() &&
            IllustrationPreviewsCache_[static_cast<std::size_t>(index)])
            ShowIllustration(IllustrationPreviewsCache_[static_cast<std::size_t>(index)]);
        Run(LoadIllustration(level, opening_));
        p.musicName.SetText(level->musicName);
        p.composerName.SetText(level->composerName);
    }

    // Read after SetValidHarder, which may just have changed it.
    const LevelHarder harder = LevelHarderSelector::CurrentHarder();
    const bool unlocked = GlobalUnlockSystem::IsLevelUnlocked(*level, harder);
    // The chapter's lock outranks the level's: an unlocked difficulty stays closed while its
    // chapter is.
    const bool locked = _isChapterLocked || !unlocked;
    p.lockedTrans.SetActive(locked);
    p.officialTrans.SetActive(level->isOfficial);
    p.unlockedInfoTrans.SetActive(!locked);
    p.lockedInfoTrans.SetActive(locked);
    p.startButtonText.SetText(locked ? "UNLOCK" : "START");
    if (preview_) preview_->SetLowPassOn(locked);

    std::string logic;
    // A failure while writing out the conditions is logged and leaves the text empty or
    // incomplete, so the rest of the selection still goes through.
    try {
        if (_isChapterLocked && chapter) {
            // The chapter's conditions come first, since they must be met before those of a level
            // matter.
            logic = chapter->unlockLogics.ToString();
        } else if (!unlocked) {
            // Conditions are stored by difficulty index; a list too short for this one shows an
            // empty text.
            const auto slot = static_cast<std::size_t>(LevelDataHelper::Index(harder));
            if (slot < level->unlockLogics.size()) logic = level->unlockLogics[slot].ToString();
        }
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("Unlock conditions cannot be shown: ") + e.what());
    }
    p.unlockLogicText.SetText(logic);
    UpdateResultData();
    // An unlock may be the reason for this refresh, so the locks are worked out again for the
    // whole column.
    RefreshLocks();

    // A refresh keeps the music that is playing; a new level loads its own.
    if (changed) co_await LoadPreviewClip(level, opening_);
}

Engine::Task<> SelectLevelPanel::LoadPreviewClip(std::shared_ptr<Data::LevelData> level,
                                                 std::uint32_t opening) {
    _isLoadingPreviewClip = true;
    const auto request = LevelDataHelper::LoadMusicClip(level);
    co_await request;
    // Returns without touching the flag, which may by now belong to a load of the current opening.
    // After a plain close AfterPanelClose has it covered.
    if (opening != opening_ || !isOpened()) co_return;  // the panel closed meanwhile
    _isLoadingPreviewClip = false;
    if (!preview_) co_return;
    // The old preview plays on until the new clip is here. It is released before _lastPreviewLevel
    // changes, because ReleasePreviewClip finds the path to release through that field.
    preview_->Stop();
    ReleasePreviewClip();
    // Remembered even when the clip turns out to be missing, so the load is still matched by a
    // release.
    _lastPreviewLevel = level;
    _lastPreviewClip = request->Asset();
    if (!_lastPreviewClip) co_return;
    try {
        preview_->SetClip(_lastPreviewClip);
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("The preview cannot be played: ") + e.what());
        co_return;
    }
    preview_->SetRange(level->previewTime[0], level->previewTime[1]);
    // A fade begun by OnPanelClose would otherwise go on pulling the new preview down to silence.
    previewFade_.Kill();
    // Every Play multiplies in the music volume: start from full each time.
    preview_->volumeFactor = 1;
    preview_->Play(true);
}

void SelectLevelPanel::ReleasePreviewClip() {
    // Playback ends before the clip is let go.
    if (preview_ && preview_->Clip()) preview_->Stop();
    if (_lastPreviewLevel) {
        Engine::Resources::Release(_lastPreviewLevel->PathBase() + "/Music");
        // A whole song stays decoded while anything holds it: only the level to be played keeps one.
        if (_lastPreviewLevel->UsingMusicClip == _lastPreviewClip)
            _lastPreviewLevel->UsingMusicClip = nullptr;
    }
    // The source gives up its share before the last one is passed on, so that the worker, not this
    // thread, can be the one to free the memory.
    if (preview_) preview_->SetClip(nullptr);
    _lastPreviewLevel.reset();
    // The clip is moved out, so the panel keeps no share that would delay the freeing; the reset
    // after it leaves the field plainly empty.
    if (_lastPreviewClip) Run(DropOnWorker(std::move(_lastPreviewClip)));
    _lastPreviewClip.reset();
}

// A song is tens of megabytes: freeing it takes milliseconds, which a frame should not spend. The
// mixer lets go of it within a few audio buffers; then the last hold goes on a worker.
Engine::Task<> SelectLevelPanel::DropOnWorker(Engine::Audio::ClipPtr clip) {
    co_await Engine::WaitRealtime(500);
    App().GetResources().Jobs().Schedule(
        [held = std::move(clip)](Engine::JobContext&) mutable { held.reset(); });
}

Engine::Task<> SelectLevelPanel::LoadIllustration(std::shared_ptr<Data::LevelData> level,
                                                  std::uint32_t opening) {
    // Play waits for this count to reach 0. It is lowered before the early return below, so a
    // result that is dropped does not leave Play waiting.
    ++illustrationsLoading_;
    const auto request = Engine::Resources::LoadAsync<Engine::Texture>(level->PathBase() + "/Illustration");
    co_await request;
    std::shared_ptr<Engine::Texture> picture = request->Asset();
    // A level without a picture of its own gets the shared placeholder, which needs a second wait.
    if (!picture) {
        const auto placeholder =
            Engine::Resources::LoadAsync<Engine::Texture>(LevelDataHelper::PlaceholderIllustration);
        co_await placeholder;
        picture = placeholder->Asset();
    }
    --illustrationsLoading_;
    // The result is dropped when the panel was reopened, was closed (index -1), or shows another
    // level by now. The index is tested before it is used to look up the level.
    if (opening != opening_ || _lastIndex < 0 || LevelData()[static_cast<std::size_t>(_lastIndex)] != level)
        co_return;
    level->UsingIllustration = picture;
    // Marks whose picture ReleaseIllustration has to give back when the selection changes or the
    // panel closes.
    _lastIllustration = level;
    ShowIllustration(picture);
}

void SelectLevelPanel::ShowIllustration(const std::shared_ptr<const Engine::Texture>& picture) {
    // Both images keep their own alpha, so a change of picture does not disturb a fade. Without a
    // picture they show the plain fill colour instead of white.
    for (Image* image : {&parts_->illustration, &parts_->backGroundIllustration}) {
        image->SetTexture(picture);
        image->SetColor(picture ? Engine::Color{1, 1, 1, image->Alpha()}
                                : WithAlpha(Theme::Current().Colors.ControlFill, image->Alpha()));
    }
}

void SelectLevelPanel::ReleaseIllustration() {
    // Empty while no full picture has been taken, so calling this before the first one arrives
    // does nothing.
    if (!_lastIllustration) return;
    Engine::Resources::Release(_lastIllustration->PathBase() + "/Illustration");
    _lastIllustration->UsingIllustration = nullptr;
    _lastIllustration.reset();
}

void SelectLevelPanel::UpdateResultData() {
    if (_lastIndex < 0) return;
    const Data::LevelData& level = *LevelData()[static_cast<std::size_t>(_lastIndex)];
    const auto record = TOVAMI::Global::GlobalResultSave::FindPerformance(
        level.identifier, LevelHarderSelector::CurrentHarder());
    const Parts& p = *parts_;
    p.scoreText.SetText(record->ToString());
    p.bpmText.SetText(BpmText(level.previewBpm));
    p.accuracyText.SetText(AccuracyText(record->ToAccuracy()));
    const std::string combo = record->IsPlayed ? ComboLabel(record->ToComboState()) : std::string();
    // An unplayed level gives -1, which matches no badge and hides them. A result of 2 shows the
    // badge at index 2 and hides the others.
    const int result = record->IsPlayed ? static_cast<int>(record->ToResultLevel()) : -1;
    for (std::size_t i = 0; i < p.results.size(); ++i)
        p.results[i]->GetNode().SetActive(static_cast<int>(i) == result);
    p.comboText.SetText(combo);
    // The label sits inside the tag's background, so the parent is hidden to avoid an empty plate.
    if (Engine::Node* tag = p.comboText.GetNode().Parent()) tag->SetActive(!combo.empty());
}

// ---- play and unlocks -----------------------------------------------------------------------------

void SelectLevelPanel::StartGame() {
    const auto& levels = LevelData();
    // starting_ stays set while Play waits for its loads, so a second press does not start the
    // level twice. Play clears it on a lost file, and OnPanelOpen on the next opening.
    if (!isOpened() || starting_ || _lastIndex < 0 || _lastIndex >= static_cast<int>(levels.size())) return;
    if (parts_->unlockPopup.IsOpen()) return;
    const std::shared_ptr<Data::LevelData> level = levels[static_cast<std::size_t>(_lastIndex)];
    const LevelHarder harder = LevelHarderSelector::CurrentHarder();
    // Tested before the level's own lock: with the chapter locked, the popup has to offer the
    // chapter's conditions.
    if (_isChapterLocked) {
        CheckChapterUnlock();
    } else if (GlobalUnlockSystem::IsLevelUnlocked(*level, harder)) {
        starting_ = true;
        Run(Play(level, harder));
    } else {
        CheckLevelUnlock(*level, harder);
    }
}

Engine::Task<> SelectLevelPanel::Play(std::shared_ptr<Data::LevelData> level, LevelHarder harder) {
    // Compared again after each wait below. If the panel was reopened, the play is given up;
    // starting_ is then left alone, because OnPanelOpen has already reset it for the new opening.
    const std::uint32_t opening = opening_;
    // The preview may still be loading: the music the play needs is that load or a new one.
    if (!level->UsingMusicClip) {
        const auto music = LevelDataHelper::LoadMusicClip(level);
        co_await music;
    }
    if (opening != opening_) co_return;
    if (!level->UsingMusicClip) {
        // Frees the start button again, so the player can try another level after the message.
        starting_ = false;
        ErrorPopup("Error : Lost Music");
        co_return;
    }
    const auto chart = LevelDataHelper::LoadChartAsync(level, harder);
    co_await chart;
    // The chart of this difficulty, not one an earlier play left behind.
    if (opening != opening_) co_return;
    if (!chart->Asset()) {
        starting_ = false;
        ErrorPopup("Error : Lost Chart");
        co_return;
    }
    // The pre-game card shows the illustration.
    co_await Engine::WaitUntil([this] { return illustrationsLoading_ == 0; });
    if (opening != opening_) co_return;

    // The list stands still from here on.
    const int count = static_cast<int>(LevelData().size());
    parts_->scrollGetter.Init(
        count, [] { return 0.0f; }, nullptr);
    // Set before the request, so the level already names its difficulty when it is handed over.
    level->UsingLevelHarder = harder;
    Gameplay::PlayHandOff::RequestPlay(level);
    if (preview_) {
        preview_->StopLoopOnly();
        // One tween at a time may drive the preview's volume, so an earlier fade ends before this
        // one starts.
        previewFade_.Kill();
        previewFade_ = Utils::TweenHelper::DoVolume(preview_->Source(), 0, PreviewFadeSeconds);
    }
    GlobalUnlockSystem::PutLevel(level);
    // Comes last, when music, chart, illustration and the request are in place for the gameplay
    // scene.
    TransitionManager::DoScene(SceneDatabase::Gameplay, TransitionType::Gameplay);
}

void SelectLevelPanel::CheckChapterUnlock() {
    // A copy rather than a reference: the callback keeps the chapter alive while the popup is
    // open.
    const std::shared_ptr<Data::ChapterData> chapter = ChapterData();
    if (!chapter) return;
    parts_->unlockPopup.Launch(
        [this, chapter](bool succeeded) {
            if (!succeeded) return;
            // Select reads this stored flag and does not ask the unlock system about the chapter,
            // so it must be lowered before UpdateIndex redraws.
            _isChapterLocked = false;
            GlobalUnlockSystem::SetChapterUnlocked(chapter->identifier);
            UpdateIndex(_lastIndex);
        },
        chapter->unlockLogics, "Chapter");
}

void SelectLevelPanel::CheckLevelUnlock(const Data::LevelData& data, LevelHarder harder) {
    // Nothing to ask when the difficulty is open already or the level lists no conditions. A
    // difficulty beyond the end of the list opens no popup either.
    if (GlobalUnlockSystem::IsLevelUnlocked(data, harder) || data.unlockLogics.empty()) return;
    const auto slot = static_cast<std::size_t>(LevelDataHelper::Index(harder));
    if (slot >= data.unlockLogics.size()) return;
    // The callback holds a plain pointer, so the level must stay in its chapter until the popup
    // has answered.
    const Data::LevelData* level = &data;
    parts_->unlockPopup.Launch(
        [this, level, harder](bool succeeded) {
            if (!succeeded) return;
            GlobalUnlockSystem::SetLevelUnlocked(*level, harder);
            // Selects the same level again: the lock, the start text, the low-pass and the column
            // are refreshed, and the preview goes on playing.
            UpdateIndex(_lastIndex);
        },
        data.unlockLogics[slot], "Level");
}

}  // namespace TOVAMI::GameUI::Central

// ---- view -----------------------------------------------------------------------------------------

namespace TOVAMI::GameUI::Central {

namespace {

// A one-line text measured from the parent's bottom left corner. Long names shrink, down to size
// 16, instead of wrapping into the line below.
Text& InfoText(Engine::Node& parent, std::string name, TextRole role, Vector2 at, Vector2 size) {
    Text& text = Build::AddText(parent, std::move(name), "", role);
    text.SetAlignment(TextAnchor::MiddleLeft);
    text.SetWrap(false);
    text.SetShrinkToFit(true, 16);
    Build::Place(text, Anchor::BottomLeft, at, size);
    return text;
}

// The difficulty buttons, stacked down from the selector's node.
LevelHarderSelector& BuildHarderSelector(Engine::Node& parent) {
    const Theme& theme = Theme::Current();
    RectTransform& rect = CreateUiNode(parent, "HarderSelector");
    Build::Place(rect, Anchor::BottomLeft, {1002, 790}, {112, 116});
    std::array<LevelHarderSelector::HarderButton, LevelHarderSelector::ButtonCount> buttons{};
    for (int i = 0; i < LevelHarderSelector::ButtonCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        const Engine::Color colour = Palette::Difficulty[slot];
        // The holder carries the button and stays put over the selector's node; the picture inside
        // it is what HarderAnim moves.
        RectTransform& holder = CreateUiNode(rect.GetNode(), "Harder" + std::to_string(i));
        holder.Stretch();
        Image& picture =
            Build::AddImage(holder.GetNode(), "Picture", WithAlpha(theme.Colors.PanelFill, 0.9f));
        Build::SetArt(picture, theme.Art.Control);
        // The same formula as in HarderAnim, so the column is right before the first tween: button
        // 3 lies at -375.
        Build::Place(picture, Anchor::Center, {0, static_cast<float>(i) * LevelHarderSelector::ButtonOffset},
                     {112, 116});
        Image& on = Build::AddDecoration(picture.GetNode(), "On",
                                         SelectionPictures::ArtOf(SelectionPictures::CardFrame), colour,
                                         CardFrameReach, true);
        Image& off = Build::AddDecoration(picture.GetNode(), "Off", theme.Art.ControlRim,
                                          WithAlpha(theme.Colors.PanelRim, 0.35f));
        Image& badge = Build::AddImage(picture.GetNode(), "Badge", Colors::White);
        badge.SetTexture(LoadPicture("Textures/Gameplay/LevelHarder_" + std::to_string(i)));
        // If the badge file is missing, a plain square in the difficulty's colour takes its place.
        if (!badge.GetSprite().TextureData) badge.SetColor(colour);
        // Lets a click on the badge reach the picture below, which is the button's own graphic.
        badge.SetRaycastTarget(false);
        Build::Place(badge, Anchor::Top, {0, -8}, {64, 64});
        Text& rating = Build::AddText(picture.GetNode(), "Rating", "", TextRole::Number);
        rating.SetFontSize(30);
        rating.SetColor(colour);
        rating.SetAlignment(TextAnchor::MiddleCenter);
        rating.SetWrap(false);
        Build::Place(rating, Anchor::Bottom, {0, 6}, {100, 38});
        TwoStateButton& button = holder.GetNode().AddComponent<TwoStateButton>();
        button.SetTargetGraphic(&picture);
        button.SetColors(theme.FillStates);
        button.AddStateGraphic(&badge, theme.ContentStates);
        button.SetFadeSeconds(theme.StateFadeSeconds);
        button.SetPressedScale(theme.PressedScale);
        button.SetSoundKey(theme.PressSound);
        button.SetFocusGraphic(&Build::AddDecoration(picture.GetNode(), "Focus", theme.Art.FocusRing,
                                                     theme.Colors.Accent, theme.Sizes.FocusReach, true));
        button.SetLooks(&on.GetNode(), &off.GetNode());
        // The place in the array is the difficulty's bit number; FlagOf turns it back into the
        // flag on a click.
        buttons[slot] = {&button, &picture.GetRect(), &rating};
    }
    LevelHarderSelector& selector = rect.GetNode().AddComponent<LevelHarderSelector>();
    // Must happen before the selector's Start, which adds the click handlers to the buttons given
    // here.
    selector.Init(buttons);
    return selector;
}

LevelUnlockPopup& BuildUnlockPopup(Engine::Node& parent) {
    const Theme& theme = Theme::Current();
    RectTransform& rect = CreateUiNode(parent, "UnlockPopup");
    rect.Stretch();
    Engine::Node& node = rect.GetNode();
    CanvasGroup& group = node.AddComponent<CanvasGroup>();
    node.AddComponent<NavigationScope>();
    Image& scrim = Build::AddImage(node, "Scrim", theme.Popup.Scrim);
    scrim.GetRect().Stretch();
    Build::Panel panel = Build::AddPanel(node, "Panel", theme.Popup.Panel);
    panel.Rect.Place(Anchor::Center, {0, 0}, {1000, 620});
    Engine::Node& content = panel.Content;
    Text& title = Build::AddText(content, "Title", "", TextRole::Title);
    title.SetAlignment(TextAnchor::MiddleCenter);
    title.SetWrap(false);
    title.GetRect().Place(Anchor::StretchTop, {0, 0}, {0, 64});
    Image& rule = Build::AddImage(content, "Rule", theme.Popup.TitleRule);
    rule.GetRect().Place(Anchor::StretchTop, {0, -76}, {-200, 2});
    ScrollView& scroll = Build::AddScrollList(content, "Scroll");
    // Leaves 160 units at the bottom, clear of the 88 high buttons and the failure line from 104
    // to 152, and 96 at the top, clear of the title and the rule at 76.
    RectTransform::Of(scroll.GetNode())->Stretch(0, 160, 0, 96);
    Text& logic = Build::AddText(scroll.Content()->GetNode(), "Logic", "", TextRole::Body);
    logic.SetAlignment(TextAnchor::UpperLeft);
    logic.SetWrap(true);
    RectTransform& failedRect = CreateUiNode(content, "Failed");
    failedRect.Place(Anchor::StretchBottom, {0, 104}, {0, 48});
    CanvasGroup& failedGroup = failedRect.GetNode().AddComponent<CanvasGroup>();
    Text& failed = Build::AddText(failedRect.GetNode(), "Reason", "", TextRole::Label);
    failed.SetColor(theme.Colors.Danger);
    failed.SetAlignment(TextAnchor::MiddleCenter);
    failed.SetShrinkToFit(true, 16);
    failed.GetRect().Stretch();
    Button& cancel = Build::AddButton(content, "Cancel", LanguageManager::Translate("basic.cancel"),
                                      Build::ButtonStyle::Secondary);
    Build::Place(cancel, Anchor::BottomLeft, {0, 0}, {440, 88});
    Button& confirm = Build::AddButton(content, "Confirm", LanguageManager::Translate("basic.confirm"));
    Build::Place(confirm, Anchor::BottomRight, {0, 0}, {440, 88});
    LevelUnlockPopup& popup = node.AddComponent<LevelUnlockPopup>();
    // The popup receives its parts once they exist; it owns none of the layout built above.
    popup.Init({group, panel.Rect.GetNode(), failedGroup, failed, confirm, cancel, scroll, title, logic});
    return popup;
}

}  // namespace

SelectLevelPanel& BuildLevelPanel(Engine::Node& parent) {
    const Theme& theme = Theme::Current();
    RectTransform& root = CreateUiNode(parent, "LevelPanel");
    root.Stretch();
    Engine::Node& node = root.GetNode();
    // The component is added first, but it is unusable until Init at the end hands over the parts,
    // which are created in between.
    SelectLevelPanel& panel = node.AddComponent<SelectLevelPanel>();

    // Behind everything: the selected level's picture, darkened.
    // Enlarged from the top right, so that the title lettering of the pictures stays out of sight.
    Image& backGround = Build::AddImage(node, "BackGround", WithAlpha(theme.Colors.ControlFill, 0));
    Build::Place(backGround, Anchor::TopRight, {0, 0}, {2880, 1620});
    backGround.SetRaycastTarget(false);
    Image& dim = Build::AddImage(node, "Dim", WithAlpha(theme.Colors.Background, 0.84f));
    dim.GetRect().Stretch();
    dim.SetRaycastTarget(false);

    // The selected level: its picture with the lock and the official mark over it.
    Image& illustration = Build::AddImage(node, "Illustration", theme.Colors.ControlFill);
    Build::Place(illustration, Anchor::TopLeft, {96, -150}, {840, 473});
    illustration.SetRaycastTarget(false);
    Build::AddDecoration(illustration.GetNode(), "Rim", theme.Art.ControlRim,
                         WithAlpha(theme.Colors.PanelRim, 0.6f));
    // Groups the cover, the lock and the text, so Select can show or hide them with one call.
    RectTransform& lockedRect = CreateUiNode(illustration.GetNode(), "Locked");
    lockedRect.Stretch();
    Image& cover = Build::AddImage(lockedRect.GetNode(), "Cover", WithAlpha(theme.Colors.Background, 0.6f));
    cover.GetRect().Stretch();
    cover.SetRaycastTarget(false);
    Image& lock = Build::AddImage(lockedRect.GetNode(), "Lock", theme.Colors.TextPrimary);
    lock.SetTexture(LoadPicture(SelectionPictures::PathOf(SelectionPictures::Lock)));
    lock.SetRaycastTarget(false);
    Build::Place(lock, Anchor::Center, {0, 24}, {120, 120});
    Text& lockedText = Build::AddText(lockedRect.GetNode(), "LockedText",
                                      LanguageManager::Translate("selection.locked"), TextRole::Heading);
    lockedText.SetAlignment(TextAnchor::MiddleCenter);
    Build::Place(lockedText, Anchor::Center, {0, -64}, {400, 40});
    Image& official =
        Build::AddImage(illustration.GetNode(), "Official", WithAlpha(theme.Colors.Background, 0.78f));
    Build::SetArt(official, theme.Art.Pill);
    official.SetRaycastTarget(false);
    Build::Place(official, Anchor::TopLeft, {16, -16}, {190, 44});
    Image& seal = Build::AddImage(official.GetNode(), "Seal", theme.Colors.AccentWarm);
    seal.SetTexture(LoadPicture(SelectionPictures::PathOf(SelectionPictures::Seal)));
    seal.SetRaycastTarget(false);
    Build::Place(seal, Anchor::Left, {8, 0}, {32, 32});
    Text& officialText = Build::AddText(official.GetNode(), "Text",
                                        LanguageManager::Translate("selection.official"), TextRole::Heading);
    officialText.SetFontSize(18);
    officialText.SetColor(theme.Colors.AccentWarm);
    officialText.SetAlignment(TextAnchor::MiddleLeft);
    officialText.GetRect().Stretch(48, 0, 8, 0);
    // As wide as its word.
    official.GetRect().SetSizeDelta({48 + officialText.MeasureWidth(officialText.GetText()) + 20, 44});

    Text& musicName = InfoText(node, "MusicName", TextRole::Title, {96, 352}, {840, 60});
    musicName.SetOutline(2, theme.Colors.TextOutline);
    Text& composer = InfoText(node, "ComposerName", TextRole::Caption, {98, 316}, {560, 34});
    composer.SetColor(theme.Colors.TextSecondary);

    // The best result (or, while locked, what unlocks the level), the tempo and the start.
    RectTransform& unlockedInfo = CreateUiNode(node, "UnlockedInfo");
    unlockedInfo.Stretch();
    Text& score = InfoText(unlockedInfo.GetNode(), "Score", TextRole::Number, {96, 196}, {420, 92});
    score.SetFontSize(76);
    score.SetLetterSpacing(6);
    RectTransform& badges = CreateUiNode(unlockedInfo.GetNode(), "Result");
    Build::Place(badges, Anchor::BottomLeft, {510, 200}, {84, 84});
    // Loaded once, then used both for the large badges here and for the cards, through the art.
    const std::shared_ptr<const Engine::Texture> resultBadge =
        LoadPicture(SelectionPictures::PathOf(SelectionPictures::ResultBadge));
    std::vector<Image*> results = AddResultBadges(badges.GetNode(), resultBadge, {0, 0}, 84);
    Text& combo = AddComboTag(unlockedInfo.GetNode(), {604, 226});
    // Hidden until UpdateResultData finds a combo to show.
    combo.GetNode().Parent()->SetActive(false);
    Text& accuracy = InfoText(unlockedInfo.GetNode(), "Accuracy", TextRole::Label, {98, 142}, {300, 44});
    accuracy.SetColor(theme.Colors.TextSecondary);

    RectTransform& lockedInfo = CreateUiNode(node, "LockedInfo");
    lockedInfo.Stretch();
    Build::Panel conditions = Build::AddPanel(lockedInfo.GetNode(), "Conditions");
    conditions.Rect.Place(Anchor::BottomLeft, {96, 120}, {560, 176});
    RectTransform::Of(conditions.Content)->Stretch(24, 16, 24, 16);
    Text& logic = Build::AddText(conditions.Content, "UnlockLogic", "", TextRole::Body);
    logic.SetFontSize(26);
    logic.SetAlignment(TextAnchor::MiddleLeft);
    logic.SetShrinkToFit(true, 14);
    logic.GetRect().Stretch();

    Text& bpm = InfoText(node, "Bpm", TextRole::Label, {676, 312}, {260, 40});
    bpm.SetColor(theme.Colors.TextSecondary);
    bpm.SetAlignment(TextAnchor::MiddleRight);
    Button& start = Build::AddButton(node, "Start", "START");
    Build::Place(start, Anchor::BottomLeft, {676, 120}, {260, 96});
    Text& startText = *Build::LabelOf(start);
    startText.SetFontSize(40);
    startText.SetLetterSpacing(8);

    BuildHarderSelector(node);

    // The column: the picker's viewport takes the swipes and clips the cards.
    Image& list = Build::AddImage(node, "List", Colors::Clear);
    Build::Place(list, Anchor::TopRight, {-12, -120}, {810, 940});
    list.GetNode().AddComponent<RectMask>();
    UIScrollGetter& picker = list.GetNode().AddComponent<UIScrollGetter>();
    picker.scrollSpeed = LevelSwipeSpeed;
    // The parent of the pooled cards and the origin of the column: the card at the scroll position
    // lies here, the later ones at multiples of CardStep.
    RectTransform& cards = CreateUiNode(list.GetNode(), "Cards");
    cards.Place(Anchor::Top, {0, -100}, {0, 0});

    // The title stays empty until OnPanelOpen writes the chapter's name into it.
    PanelHeader header = AddPanelHeader(node, "");
    LevelUnlockPopup& popup = BuildUnlockPopup(node);

    LevelCardArt art;
    art.resultBadge = resultBadge;
    art.lock = lock.GetSprite().TextureData;
    art.illustrationEmpty = LoadPicture(LevelDataHelper::PlaceholderIllustration);
    // Matched by position to the fields of Parts. Many neighbours have the same type, so two
    // swapped texts would still compile and appear in each other's place.
    panel.Init({header.backButton,
                header.homeButton,
                start,
                startText,
                popup,
                picker,
                cards.GetNode(),
                illustration,
                backGround,
                unlockedInfo.GetNode(),
                lockedInfo.GetNode(),
                lockedRect.GetNode(),
                official.GetNode(),
                header.title,
                musicName,
                composer,
                score,
                accuracy,
                bpm,
                combo,
                logic,
                std::move(results)},
               std::make_shared<const LevelCardArt>(std::move(art)));
    CentralPanelParts parts;
    parts.backGround = &backGround;
    panel.SetParts(std::move(parts));
    return panel;
}

}  // namespace TOVAMI::GameUI::Central
