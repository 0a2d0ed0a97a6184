/*
 * Answers which chapters, levels and hit sounds are unlocked, and remembers the chapter, level and
 * record being played along with the ones before them. Chapters and hit sounds are looked up first
 * in a fixed list and then in a list from the profile; the chapter list is cached, while the hit
 * sound list is read anew on each call. Level unlocks are kept by the level data itself. Finding a
 * level's position or its successor works on the playing chapter, so PutChapter has to come first.
 */
#include "profile/GlobalUnlockSystem.h"

#include <algorithm>
#include <array>
#include <optional>

#include "chart/StringEncryptor.h"
#include "profile/GameManager.h"
#include "profile/TovPrefs.h"

namespace TOVAMI::Global {

using Utils::Tools::StringEncryptor;

namespace {

constexpr std::array<std::string_view, 9> AlwaysUnlockedChapters = {
    "Beginner", "Prelude", "Chapter1", "Chapter2", "Chapter3", "PackTwins", "PackCosmos", "Develop", "All"};
constexpr std::array<std::string_view, 2> AlwaysUnlockedHitSounds = {"Default", "Annular"};

struct State {
    std::optional<std::vector<std::string>> chapters;  // loaded on first use
    std::shared_ptr<Data::ChapterData> playingChapter, lastChapter;
    std::shared_ptr<Data::LevelData> playingLevel, lastLevel;
    std::shared_ptr<Gameplay::ScoreRecord> playingRecord, lastRecord;
};

State& Live() {
    static State state;
    return state;
}

template <class List, class Item>
bool Contains(const List& list, const Item& item) {
    return std::find(std::begin(list), std::end(list), item) != std::end(list);
}

std::vector<std::string> StoredHitSounds() {
    return TovPrefs::GetClass<std::vector<std::string>>(GlobalUnlockSystem::HitSoundListKey(), {});
}

// Joins both parts, as in "A_B" for id A and note type B, so a sound unlocked for one note type
// stays locked for the others.
std::string HitSoundEntry(std::string_view id, std::string_view noteType) {
    return std::string(id) + "_" + std::string(noteType);
}

template <class T>
void Put(std::shared_ptr<T>& playing, std::shared_ptr<T>& last, std::shared_ptr<T> value) {
    // The old value must move to `last` before `playing` is overwritten. Putting A, then B, then
    // null leaves nothing playing and B as the last.
    last = std::move(playing);
    playing = std::move(value);
}

}  // namespace

const std::string& GlobalUnlockSystem::ChapterListKey() {
    // Encrypted once and kept, as this text is the key of the stored list; a different text would
    // leave existing unlocks unread.
    static const std::string key = StringEncryptor::Encrypt("UnlockedList_Chapter");
    return key;
}

const std::string& GlobalUnlockSystem::HitSoundListKey() {
    // Despite its wording, this key holds the hit sound entries.
    static const std::string key = StringEncryptor::Encrypt("UnlockedList_Level");
    return key;
}

const std::vector<std::string>& GlobalUnlockSystem::ChapterUnlockedList() {
    auto& chapters = Live().chapters;
    // Read once and kept until Reset(), so a change made to the profile elsewhere does not show
    // here.
    if (!chapters) chapters = TovPrefs::GetClass<std::vector<std::string>>(ChapterListKey(), {});
    return *chapters;
}

bool GlobalUnlockSystem::IsChapterUnlocked(std::string_view id) {
    // The fixed list is tested first, so its chapters are unlocked without reading the profile.
    return Contains(AlwaysUnlockedChapters, id) || Contains(ChapterUnlockedList(), id);
}

void GlobalUnlockSystem::SetChapterUnlocked(std::string_view id) {
    const GameManager* manager = GameManager::Instance();
    // Ids outside the catalogue are ignored silently, as is every id while there is no
    // GameManager.
    if (!manager || manager->AllChaptersName.count(std::string(id)) == 0) return;
    // Called for its effect: it fills the optional that the next line dereferences.
    ChapterUnlockedList();
    auto& chapters = *Live().chapters;
    if (!Contains(chapters, id)) chapters.emplace_back(id);
    // Edits the cached list and stores that same list, which keeps cache and profile in step.
    TovPrefs::SetClass(ChapterListKey(), chapters);
}

bool GlobalUnlockSystem::IsLevelUnlocked(const Data::LevelData& level, Data::LevelHarder harder) {
    return Data::HasAll(level.UnlockedHarder(), harder);
}

void GlobalUnlockSystem::SetLevelUnlocked(const Data::LevelData& level, Data::LevelHarder harder) {
    // Adds to the flags already unlocked: 1 with 8 added gives 9.
    level.SetUnlockedHarder(level.UnlockedHarder() | harder);
}

bool GlobalUnlockSystem::IsHitSoundUnlocked(std::string_view id, std::string_view noteType) {
    // The fixed ids are unlocked for every note type; other ids need an entry for this exact one.
    return Contains(AlwaysUnlockedHitSounds, id) || Contains(StoredHitSounds(), HitSoundEntry(id, noteType));
}

void GlobalUnlockSystem::SetHitSoundUnlocked(std::string_view id, std::string_view noteType) {
    // Starts from the stored list, since writing it back replaces the whole entry.
    std::vector<std::string> sounds = StoredHitSounds();
    std::string entry = HitSoundEntry(id, noteType);
    if (!Contains(sounds, entry)) sounds.push_back(std::move(entry));
    TovPrefs::SetClass(HitSoundListKey(), sounds);
}

void GlobalUnlockSystem::PutChapter(std::shared_ptr<Data::ChapterData> chapter) {
    Put(Live().playingChapter, Live().lastChapter, std::move(chapter));
}

void GlobalUnlockSystem::PutLevel(std::shared_ptr<Data::LevelData> level) {
    Put(Live().playingLevel, Live().lastLevel, std::move(level));
}

void GlobalUnlockSystem::PutScoreRecord(std::shared_ptr<Gameplay::ScoreRecord> record) {
    Put(Live().playingRecord, Live().lastRecord, std::move(record));
}

// Refers to the slot itself: after the next PutChapter it shows the new chapter, so copy the
// pointer to hold on to this one. The other getters below work alike.
const std::shared_ptr<Data::ChapterData>& GlobalUnlockSystem::PlayingChapter() {
    return Live().playingChapter;
}
const std::shared_ptr<Data::LevelData>& GlobalUnlockSystem::PlayingLevel() { return Live().playingLevel; }
const std::shared_ptr<Gameplay::ScoreRecord>& GlobalUnlockSystem::PlayingRecord() {
    return Live().playingRecord;
}
const std::shared_ptr<Data::ChapterData>& GlobalUnlockSystem::LastPlayedChapter() {
    return Live().lastChapter;
}
const std::shared_ptr<Data::LevelData>& GlobalUnlockSystem::LastPlayedLevel() { return Live().lastLevel; }
const std::shared_ptr<Gameplay::ScoreRecord>& GlobalUnlockSystem::LastPlayedRecord() {
    return Live().lastRecord;
}

int GlobalUnlockSystem::GetIndex(const Data::LevelData& level) {
    const auto& chapter = Live().playingChapter;
    if (!chapter) return -1;
    const auto& levels = chapter->levelData;
    // Matches by address, so a copy of a level with the same identifier is not found and gives -1.
    const auto found = std::find_if(levels.begin(), levels.end(),
                                    [&level](const auto& each) { return each.get() == &level; });
    return found == levels.end() ? -1 : static_cast<int>(found - levels.begin());
}

bool GlobalUnlockSystem::CheckLevel(const Data::LevelData& level) { return GetIndex(level) >= 0; }

std::shared_ptr<Data::LevelData> GlobalUnlockSystem::NextLevel(const Data::LevelData& level) {
    const int index = GetIndex(level);
    if (index < 0) return nullptr;
    // An index of 0 or more proves that a chapter is playing, so no null test is needed.
    const auto& levels = Live().playingChapter->levelData;
    const auto next = static_cast<std::size_t>(index) + 1;
    // In a chapter of three levels, index 2 leads to 3, which is past the end and gives null.
    return next < levels.size() ? levels[next] : nullptr;
}

// Drops the cached chapter list as well, so the next query loads it again; the stored lists are
// untouched.
void GlobalUnlockSystem::Reset() { Live() = State(); }

}  // namespace TOVAMI::Global
