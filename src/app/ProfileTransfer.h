#pragma once
// Moving a profile between data folders without a cloud: `tovami --export-profile FILE` writes
// the current profile as a cloud-save file, `tovami --import-profile FILE` adopts one (or a copy
// the game kept) after keeping the current profile beside it. Both say what they did on standard
// output and why they could not on standard error; they return the exit code.

#include <filesystem>

namespace TOVAMI::App {

// With the data folder's lock held and the profile loaded.
int ExportProfile(const std::filesystem::path& file, const std::filesystem::path& contentDirectory);
// With the data folder's lock held; the stored profile need not be readable.
int ImportProfile(const std::filesystem::path& file, const std::filesystem::path& contentDirectory);

}  // namespace TOVAMI::App
