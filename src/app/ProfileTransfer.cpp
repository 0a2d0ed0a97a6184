/*
 * Carries a profile out to a cloud-save file and back in, with text reports for the command line.
 * Export checks that a stored profile exists, encodes the current record and replaces the target
 * file. Import reads the given file before it changes the store, prints both profiles for
 * comparison and then hands the record to TovPrefs. Both use Describe, whose counts need the
 * catalogue, so a CatalogueScope is alive whenever they print one. Failures end in Fail, which
 * supplies the exit code.
 */
#include "app/ProfileTransfer.h"

#include <array>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "engine/Application.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "online/TapUser.h"
#include "profile/CatalogueIndex.h"
#include "profile/GameManager.h"
#include "profile/TovPrefs.h"

namespace TOVAMI::App {

namespace {

namespace fs = std::filesystem;
using Global::TovPrefs;
using Global::TovPrefsData;

int Fail(const std::string& message) {
    std::fprintf(stderr, "tovami: %s\n", message.c_str());
    return ExitDataFolder;
}

// What the download's question shows of a record: when it was saved and its results by combo state.
std::string Describe(const TovPrefsData& record) {
    // The positions are fixed: counts of {3, 10, 25} read as 3 all precise, 10 full combo, 25 all
    // clear.
    const std::array<int, 3> counts = TovPrefs::GetComboStatesCount(record);
    return "saved " + TovPrefs::StampText(record.LastSaveTimestamp) + ": " + std::to_string(counts[0]) +
           " all precise, " + std::to_string(counts[1]) + " full combo, " + std::to_string(counts[2]) + " all clear";
}

// The catalogue the combo-state counts need, from the content folder, for the life of the object.
class CatalogueScope {
public:
    explicit CatalogueScope(const fs::path& contentDirectory) : app_(Services(contentDirectory)) {
        Engine::Node& node = app_.GetScenes().KeptScene().CreateNode("GameManager");
        Data::CatalogueIndex::LoadInto(node.AddComponent<Global::GameManager>());
    }

private:
    // Static, because it runs to initialise app_, before the object is complete.
    static Engine::EngineServices Services(const fs::path& contentDirectory) {
        Engine::EngineServices services;
        services.ContentDirectory = contentDirectory;
        return services;
    }
    Engine::Application app_;
};

}  // namespace

int ExportProfile(const fs::path& file, const fs::path& contentDirectory) {
    const Engine::KeyValueStore& store = Engine::PlayerPrefs::Store();
    if (!store.HasKey(TovPrefs::PrefsKey)) return Fail("there is no profile to export in " + store.RealPath().string());
    const CatalogueScope catalogue(contentDirectory);
    const TovPrefsData& record = TovPrefs::CurrentPrefs();
    // Encoding happens inside the try as well, so a failure there is reported like a failed write.
    try {
        Engine::ReplacePrivateFile(file, Network::TapUser::GameSaveBytes(record));
    } catch (const std::exception& error) {
        return Fail("cannot export the profile: " + std::string(error.what()));
    }
    std::printf("tovami: the profile of %s (%s) is written to %s as a cloud-save file\n", store.RealPath().c_str(),
                Describe(record).c_str(), file.c_str());
    return 0;
}

int ImportProfile(const fs::path& file, const fs::path& contentDirectory) {
    std::optional<TovPrefsData> record;
    try {
        // Read before anything else, so a file that cannot be used ends the import with the store
        // untouched.
        record = TovPrefs::ReadProfileFile(file);
    } catch (const Global::ProfileUnavailable& error) {
        return Fail("cannot import the profile: " + std::string(error.what()) + "; nothing was changed");
    }
    const CatalogueScope catalogue(contentDirectory);
    const Engine::KeyValueStore& store = Engine::PlayerPrefs::Store();
    std::printf("tovami: %s holds a profile %s\n", file.c_str(), Describe(*record).c_str());
    // The player's side as the download's question shows it, also when it cannot be read.
    std::string current = "none";
    if (store.HasKey(TovPrefs::PrefsKey)) {
        // A stored profile that cannot be decoded is only described as such; it does not stop the
        // import.
        try {
            current = "a profile " + Describe(TovPrefs::DecodeRecord(store.GetString(TovPrefs::PrefsKey)));
        } catch (const std::exception& error) {
            current = "a profile that cannot be read (" + std::string(error.what()) + ")";
        }
    }
    std::printf("tovami: the current profile of %s: %s\n", store.RealPath().c_str(), current.c_str());
    try {
        // The record is moved away here, so its description had to be printed earlier. An empty
        // path means no replaced profile was kept, and the message then ends after the store's
        // path.
        const fs::path kept = TovPrefs::ImportProfile(std::move(*record));
        std::printf("tovami: the profile of %s is now the player's profile (%s)%s%s\n", file.c_str(),
                    store.RealPath().c_str(), kept.empty() ? "" : "; the one it replaced is kept as ", kept.c_str());
    } catch (const Global::ProfileUnavailable& error) {
        // Unlike the failure above, this message does not say that nothing was changed.
        return Fail("cannot import the profile: " + std::string(error.what()));
    }
    return 0;
}

}  // namespace TOVAMI::App
