#pragma once
// Which chapters, difficulties and hit sounds the player may use, and the playing context (the
// chapter, level and record of the current and the previous play). The conditions that unlock
// chapters and difficulties are UnlockLogicGroups; the screens run them and record the unlock
// here. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/ScoreRecord.h"
#include "profile/ChapterData.h"
#include "profile/LevelData.h"
#include "profile/LevelHarder.h"

namespace TOVAMI::Global {

class GlobalUnlockSystem {
public:
    // Profile keys (JsonDict): cipher texts of "UnlockedList_Chapter" and "UnlockedList_Level".
    static const std::string& ChapterListKey();
    static const std::string& HitSoundListKey();

    // Always true for the chapters shipped unlocked ("Beginner", "Prelude", … "All").
    static bool IsChapterUnlocked(std::string_view id);
    // Ignored unless `id` is a chapter of the catalogue; stores the list.
    static void SetChapterUnlocked(std::string_view id);
    // The unlocked chapters beyond the ones shipped unlocked, read once per run.
    static const std::vector<std::string>& ChapterUnlockedList();

    static bool IsLevelUnlocked(const Data::LevelData& level, Data::LevelHarder harder);
    static void SetLevelUnlocked(const Data::LevelData& level, Data::LevelHarder harder);

    // `noteType`: "Click", "Drag" or "Flick". "Default" and "Annular" are always unlocked; the
    // stored list is read at every query. Fits HitSoundManager::UnlockCheck.
    static bool IsHitSoundUnlocked(std::string_view id, std::string_view noteType);
    static void SetHitSoundUnlocked(std::string_view id, std::string_view noteType);

    // The playing context: each Put moves the current value to the last-played one.
    static void PutChapter(std::shared_ptr<Data::ChapterData> chapter);
    static void PutLevel(std::shared_ptr<Data::LevelData> level);
    static void PutScoreRecord(std::shared_ptr<Gameplay::ScoreRecord> record);
    static const std::shared_ptr<Data::ChapterData>& PlayingChapter();
    static const std::shared_ptr<Data::LevelData>& PlayingLevel();
    static const std::shared_ptr<Gameplay::ScoreRecord>& PlayingRecord();
    static const std::shared_ptr<Data::ChapterData>& LastPlayedChapter();
    static const std::shared_ptr<Data::LevelData>& LastPlayedLevel();
    static const std::shared_ptr<Gameplay::ScoreRecord>& LastPlayedRecord();

    // Whether `level` (the same object) is in the playing chapter; its position there (−1 when
    // not); the level after it (null at the end or when it is not there).
    static bool CheckLevel(const Data::LevelData& level);
    static int GetIndex(const Data::LevelData& level);
    static std::shared_ptr<Data::LevelData> NextLevel(const Data::LevelData& level);

    // Forgets the chapter list and the playing context, as at a new start (tests).
    static void Reset();
};

}  // namespace TOVAMI::Global
