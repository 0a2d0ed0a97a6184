// The skin: reading its data, the picture names and their lookup order and cache, the shipped
// default skin, and the game scene's visuals wearing it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GameplayFixture.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioEngine.h"
#include "engine/headless/HeadlessHost.h"
#include "engine/ui/Image.h"
#include "gameplay/DataManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/GameSkinData.h"
#include "gameplay/LevelManager.h"
#include "gameplay/NotePoolManager.h"
#include "gameplay/ProgressManager.h"
#include "profile/GlobalSettings.h"

namespace TOVAMI::Testing {
namespace {

using Gameplay::GameSkinData;
using Data::NoteType;

// The content directory below the build tree. The tests with fake pictures don't touch it; those
// of the shipped skin and the game scene need it built.
const std::filesystem::path kContent = std::filesystem::path(TOVAMI_BINARY_DIR) / "content";

// Pictures that exist by path, and every path asked for, in order.
struct FakePictures {
    std::set<std::string> existing;
    std::vector<std::string> asked;

    // The returned function keeps a pointer to this object, which must therefore stay alive and in
    // place for as long as a skin may call it.
    GameSkinData::TextureLoader Loader() {
        return [this](const std::string& path) -> GameSkinData::TexturePtr {
            // Noted before the existence check, so that misses show up in the list as well.
            asked.push_back(path);
            if (!existing.count(path)) return nullptr;
            // The texture is named after its full path, which lets a test tell from the name alone
            // which skin folder supplied it.
            return std::make_shared<Engine::Texture>(1, 1, path);
        };
    }
};

// Gives a missing texture a printable name, so a failed comparison reports "(none)" and doesn't
// dereference null.
std::string NameOf(const GameSkinData::TexturePtr& texture) { return texture ? texture->Name() : "(none)"; }

// The skin's loader is replaced by one that records each request. Comparing the whole list, and
// not just the texture returned, proves the order of the folders, the early stop on a hit and the
// effect of the cache.
TEST(GameSkinData, LooksInTheSkinThenTheDefaultSkinAndAsksForEachNameOnce) {
    GameSkinData skin;
    skin.skinIdentifier = "Neon";
    FakePictures pictures;
    pictures.existing = {"Skins/Neon/Note_Click", "Skins/Default/Note_Click", "Skins/Default/Note_Flick_HL"};
    skin.SetLoader(pictures.Loader());

    // Only in the default folder: both folders are asked, in order.
    EXPECT_EQ(NameOf(skin.GetNoteTexture(NoteType::Flick, true)), "Skins/Default/Note_Flick_HL");
    EXPECT_EQ(pictures.asked, (std::vector<std::string>{"Skins/Neon/Note_Flick_HL", "Skins/Default/Note_Flick_HL"}));
    // Emptied so that the next check sees only requests made by the repeated lookup.
    pictures.asked.clear();
    EXPECT_EQ(NameOf(skin.GetNoteTexture(NoteType::Flick, true)), "Skins/Default/Note_Flick_HL");
    EXPECT_TRUE(pictures.asked.empty()) << "a second lookup must come from the cache";

    // The skin's own picture wins; the default one is never asked for.
    EXPECT_EQ(NameOf(skin.GetNoteTexture(NoteType::Click, false)), "Skins/Neon/Note_Click");
    // Note_Click exists in both folders, so a search that went on after the first hit would list a
    // second path here.
    EXPECT_EQ(pictures.asked, (std::vector<std::string>{"Skins/Neon/Note_Click"}));
    pictures.asked.clear();

    // Missing in both: nothing, and the miss is remembered too.
    EXPECT_EQ(skin.GetTexture("Note_Drag"), nullptr);
    EXPECT_EQ(skin.GetTexture("Note_Drag"), nullptr);
    // Two lookups but only one pair of requests: the second answer came from the remembered miss.
    // Without that, a picture absent from a skin would be searched for on every use.
    EXPECT_EQ(pictures.asked, (std::vector<std::string>{"Skins/Neon/Note_Drag", "Skins/Default/Note_Drag"}));
    pictures.asked.clear();

    // Unloading forgets everything: the next lookup loads again.
    skin.UnloadAssets();
    EXPECT_EQ(NameOf(skin.GetNoteTexture(NoteType::Flick, true)), "Skins/Default/Note_Flick_HL");
    // Both folders are asked again, the skin's own and then the default one, which makes two
    // requests.
    EXPECT_EQ(pictures.asked.size(), 2u);
}

TEST(GameSkinData, NamesEveryPictureAsTheSkinFolderSpellsIt) {
    GameSkinData skin;
    skin.skinIdentifier = "S";
    FakePictures pictures;
    // The pictures exist under the folder S alone, with no default copies. A name spelled
    // differently by the lookup thus ends as "(none)" and can't be hidden by a fallback.
    for (const char* name :
         {"Note_Click", "Note_Click_HL", "Note_Drag", "Note_Drag_HL", "Note_Flick", "Note_Flick_HL", "Note_Hold",
          "Note_Hold_HL", "Note_DFlick", "Note_DFlick_HL", "Note_Hold_Body", "Note_Hold_End", "Note_Hold_Applique",
          "Note_DFlickLine", "Track_Bottom", "Track_Body", "Track_Line", "Track_Applique", "Track_Light_P",
          "Track_Light_G", "BG_0", "BG_2", "BG_Applique", "BG_Applique_2"})
        pictures.existing.insert(std::string("Skins/S/") + name);
    skin.SetLoader(pictures.Loader());

    struct Case {
        NoteType type;
        bool lit;
        const char* name;
    } const notes[] = {
        {NoteType::Click, false, "Note_Click"},   {NoteType::Drag, true, "Note_Drag_HL"},
        {NoteType::DFlick, false, "Note_DFlick"}, {NoteType::DFlick, true, "Note_DFlick_HL"},
        {NoteType::Hold, false, "Note_Hold"},     {NoteType::Flick, true, "Note_Flick_HL"},
    };
    for (const Case& c : notes)
        EXPECT_EQ(NameOf(skin.GetNoteTexture(c.type, c.lit)), std::string("Skins/S/") + c.name);

    // The hold pieces and the line below come without a lit variant, unlike the note heads in the
    // table.
    const GameSkinData::HoldTextures hold = skin.GetHoldTextures();
    EXPECT_EQ(NameOf(hold.body), "Skins/S/Note_Hold_Body");
    EXPECT_EQ(NameOf(hold.end), "Skins/S/Note_Hold_End");
    EXPECT_EQ(NameOf(hold.applique), "Skins/S/Note_Hold_Applique");
    EXPECT_EQ(NameOf(skin.GetDFlickLine()), "Skins/S/Note_DFlickLine");

    // The list still holds the requests for the notes, which would break the exact comparison that
    // follows.
    pictures.asked.clear();
    const GameSkinData::TrackTextures track = skin.GetTrackTextures();
    // Each of the six pictures is found at the first try, so the list has one path per picture, in
    // the order in which they are loaded.
    EXPECT_EQ(pictures.asked, (std::vector<std::string>{"Skins/S/Track_Bottom", "Skins/S/Track_Body", "Skins/S/Track_Line",
                                                        "Skins/S/Track_Applique", "Skins/S/Track_Light_P",
                                                        "Skins/S/Track_Light_G"}));
    EXPECT_EQ(NameOf(track.lightGreat), "Skins/S/Track_Light_G");

    EXPECT_EQ(NameOf(skin.GetBackGround(2)), "Skins/S/BG_2");
    // With bgAppliqueMulti off the index is ignored: background 2 gets the shared picture without
    // a number.
    EXPECT_EQ(NameOf(skin.GetBackGroundApplique(2)), "Skins/S/BG_Applique");
    // The flag may change after a lookup. The numbered picture has a name of its own, so the
    // cached BG_Applique does not stand in its way.
    skin.bgAppliqueMulti = true;
    EXPECT_EQ(NameOf(skin.GetBackGroundApplique(2)), "Skins/S/BG_Applique_2");
}

TEST(GameSkinData, ReadsItsJsonAndNamesTheFileOnBadData) {
    // The second argument is the name of the source. It isn't opened here and serves the error
    // messages, as the bad cases below show.
    const GameSkinData skin = GameSkinData::FromJson(
        R"({"skinIdentifier": "Neon", "bgAppliqueMulti": true, "noteScale": [3, 1.5, 1], "holdCenterScaleFunc": 0.25})",
        "Skins/Neon/GameSkinData");
    EXPECT_EQ(skin.skinIdentifier, "Neon");
    EXPECT_TRUE(skin.bgAppliqueMulti);
    EXPECT_EQ(skin.noteScale, Engine::Vector3(3, 1.5f, 1));
    EXPECT_EQ(skin.holdCenterScaleFunc, 0.25f);
    // Compared with a freshly made object and not with a literal, so the check still holds when
    // the default is changed.
    EXPECT_EQ(skin.trackBodyScale, GameSkinData{}.trackBodyScale) << "absent members keep their defaults";

    struct Case {
        const char* text;
        // The part of the message that points at the fault: the kind of error when the text as a
        // whole is unusable, the member's name when a single value is.
        const char* mentions;
    } const bad[] = {
        {"{\"skinIdentifier\": \"Neon\",", "not JSON"},
        {"[1, 2]", "not a JSON object"},
        {R"({"noteScale": [1, 2]})", "noteScale"},
        {R"({"noteScale": "big"})", "noteScale"},
        {R"({"bgAppliqueAlpha": "half"})", "bgAppliqueAlpha"},
        {R"({"bgAppliqueMulti": 1})", "bgAppliqueMulti"},
    };
    // The exception is caught by hand because its message is examined: it must name both the file
    // and the fault. The rows also fix that types aren't converted, so 1 is no boolean, and that a
    // vector of two numbers is refused and not filled up.
    for (const Case& c : bad) {
        try {
            (void)GameSkinData::FromJson(c.text, "Skins/Neon/GameSkinData");
            // Reached only if no exception was thrown, which means the bad text was accepted.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("Skins/Neon/GameSkinData"), std::string::npos) << what;
            EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
        }
    }
}

// ---- the shipped default skin -------------------------------------------------------------------

class ShippedSkin : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kContent / "Skins/Default/GameSkinData.json")) << "build the content target";
        Engine::Headless::HeadlessOptions options;
        options.ContentDirectory = kContent;
        // These tests only read skin data and pictures, so the host runs without sound.
        options.Audio = false;
        host_.emplace(options);
    }
    std::optional<Engine::Headless::HeadlessHost> host_;
};

TEST_F(ShippedSkin, HasEveryPictureItNamesAndTheLayoutTheNoteCodeExpects) {
    const std::shared_ptr<GameSkinData> skin = GameSkinData::Load(GameSkinData::DefaultSkinId);
    // Fatal, since everything below dereferences the skin.
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->skinIdentifier, "Default");
    EXPECT_FALSE(skin->skinNameLangKey.empty());

    // Gathers 23 pictures: the note heads of five types, unlit and then lit, take indices 0 to 9,
    // and the 13 single pictures follow.
    std::vector<GameSkinData::TexturePtr> pictures;
    for (const NoteType type : {NoteType::Click, NoteType::Drag, NoteType::DFlick, NoteType::Hold, NoteType::Flick})
        for (const bool lit : {false, true}) pictures.push_back(skin->GetNoteTexture(type, lit));
    const auto hold = skin->GetHoldTextures();
    const auto track = skin->GetTrackTextures();
    for (const auto& texture : {hold.body, hold.end, hold.applique, skin->GetDFlickLine(), track.bottom, track.body,
                                track.line, track.applique, track.lightPrecise, track.lightGreat, skin->GetBackGround(0),
                                skin->GetBackGround(1), skin->GetBackGroundApplique(0)})
        pictures.push_back(texture);
    // A failure prints the index, which leads back to the order above: 5 is the lit DFlick head,
    // 12 the hold applique.
    for (std::size_t i = 0; i < pictures.size(); ++i) EXPECT_NE(pictures[i], nullptr) << "picture " << i;

    // The clip factors of the note and track code: the track applique is cut at NowScale / 3.65
    // and the hold applique at length / 1.56, so those are their lengths in track units; the hold
    // body frame is 1/5 of the track along its length.
    EXPECT_FLOAT_EQ(skin->trackAppliqueScale.y, 3.65f);
    EXPECT_FLOAT_EQ(skin->holdCenterScaleFunc, 0.2f);
    // The hold applique's scale is multiplied by holdCenterScaleFunc before it becomes a length in
    // track units, so its y has to be 7.8: 7.8 * 0.2 = 1.56. Changing either value alone breaks
    // the match with the clip factor.
    EXPECT_FLOAT_EQ(skin->holdAppliqueScale.y * skin->holdCenterScaleFunc, 1.56f);
    EXPECT_FLOAT_EQ(skin->trackBodyScale.y, 10.0f);
    // Zero is excluded because the applique would then be invisible.
    EXPECT_GT(skin->bgAppliqueAlpha, 0.0f);
    EXPECT_LE(skin->bgAppliqueAlpha, 1.0f);
}

TEST_F(ShippedSkin, AMissingSkinIsReportedAndLeavesNoSkin) {
    // The capture has to be in place before the load, so that the error is collected for the
    // checks below.
    Engine::ScopedLogCapture capture;
    EXPECT_EQ(Gameplay::Managers::DataManager::LoadGameSkin("NoSuchSkin"), nullptr);
    // Exactly one report is expected, and the check is fatal because the next line reads the first
    // entry.
    ASSERT_EQ(capture.Errors().size(), 1u);
    EXPECT_NE(capture.Errors()[0].find("Skins/NoSuchSkin/GameSkinData"), std::string::npos) << capture.Errors()[0];
}

// ---- the game scene wears the skin ----------------------------------------------------------------

TEST(GameSceneSkin, VisualsTrackAndBackgroundUseTheSkinPictures) {
    // Plays a chart built in memory through the real game scene, so that the pictures are checked
    // where they end up: on the materials of pooled notes, the track, the background and its
    // applique.
    ASSERT_TRUE(std::filesystem::exists(kContent / "Skins/Default/GameSkinData.json")) << "build the content target";
    using Gameplay::Managers::LevelManager;
    Engine::Headless::HeadlessOptions options;
    options.ContentDirectory = kContent;
    Engine::Headless::HeadlessHost host(options);

    Global::GlobalSettings::UseSettings(Global::GlobalSettings{});
    auto level = std::make_shared<Data::LevelData>();
    level->identifier = "skin-test";
    level->UsingLevelHarder = Data::LevelHarder::Havoc;
    level->levelDifficulty = {1, 2, 3, 4, 5};
    // The number of the background type selects the picture: 1 here is why BG_1 is expected at the
    // end.
    level->backGroundType = static_cast<Data::LevelBackGroundType>(1);
    // Chart and music are put into the level directly, so no level files are read. The chart's
    // single track is the one inspected below.
    level->UsingChart = std::make_shared<Data::ChartData>(ChartBuilder().Track().Click(30).Build());
    constexpr int rate = Engine::Audio::AudioConfiguration{}.SampleRate;
    level->UsingMusicClip =
        std::make_shared<Engine::Audio::AudioClip>("silence", rate, std::vector<float>(static_cast<std::size_t>(rate) * 2 * 40, 0.0f));
    // The request must precede LoadScene, as the scene picks up its level from it.
    Gameplay::PlayHandOff::RequestPlay(level);
    std::vector<std::string> requests;
    // The hook is static while the vector it fills is local and captured by reference, so the hook
    // must be cleared before this function's variables go.
    LevelManager::SceneRequest = [&requests](const Global::SceneName& scene) { requests.push_back(scene.Name); };
    Gameplay::RegisterGameScene(host.App().GetScenes());
    host.App().GetScenes().LoadScene(Gameplay::GameSceneName);
    host.Step(2);

    // Yields "(none)" for a null material as well as for one without a texture, so either case
    // fails as a readable comparison.
    const auto textureOf = [](const std::shared_ptr<Engine::Material>& material) {
        return material && material->MainTexture ? material->MainTexture->Name() : std::string("(none)");
    };
    auto* data = Gameplay::Managers::DataManager::Instance();
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->gameSkinDataObject(), nullptr);
    EXPECT_EQ(data->gameSkinDataObject()->skinIdentifier, "Default");

    auto* pools = Gameplay::Managers::NotePoolManager::Instance();
    ASSERT_NE(pools, nullptr);
    struct Case {
        NoteType type;
        const char* normal;
        const char* lit;
    } const heads[] = {
        {NoteType::Click, "Note_Click", "Note_Click_HL"}, {NoteType::Drag, "Note_Drag", "Note_Drag_HL"},
        {NoteType::Flick, "Note_Flick", "Note_Flick_HL"}, {NoteType::Hold, "Note_Hold", "Note_Hold_HL"},
        {NoteType::DFlick, "Note_DFlick", "Note_DFlick_HL"},
    };
    // Each head is borrowed from the pool and handed back under the same type, so one visual at a
    // time is out.
    for (const Case& c : heads) {
        Gameplay::Controls::NoteVisual& visual = pools->PrepareNote(c.type);
        EXPECT_EQ(textureOf(visual.normalMat), std::string("Skins/Default/") + c.normal);
        EXPECT_EQ(textureOf(visual.highlightMat), std::string("Skins/Default/") + c.lit);
        // A prepared note starts unlit: the renderer shares the very material object kept as
        // normalMat, and not merely an equal one.
        EXPECT_EQ(visual.baseTexture.SharedMaterial(), visual.normalMat);
        pools->ReturnNote(c.type, visual);
    }

    // The pool returns the common base type. Casting the address gives null when the visual is of
    // another kind, which the next line turns into a clean stop.
    auto* hold = dynamic_cast<Gameplay::Controls::HoldNoteVisual*>(&pools->PrepareNote(NoteType::Hold));
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(textureOf(hold->holdBodyTexture.SharedMaterial()), "Skins/Default/Note_Hold_Body");
    EXPECT_EQ(textureOf(hold->holdEndTexture.SharedMaterial()), "Skins/Default/Note_Hold_End");
    EXPECT_EQ(textureOf(hold->holdAppliqueTexture.SharedMaterial()), "Skins/Default/Note_Hold_Applique");
    // The hold applique is cut to the note's length, so it needs the clipping shader and not just
    // the right picture.
    EXPECT_EQ(hold->holdAppliqueTexture.SharedMaterial()->Shader, Engine::Shaders::UnlitClip);
    pools->ReturnNote(NoteType::Hold, *hold);

    auto* dFlick = dynamic_cast<Gameplay::Controls::DFlickNoteVisual*>(&pools->PrepareNote(NoteType::DFlick));
    ASSERT_NE(dFlick, nullptr);
    EXPECT_EQ(textureOf(dFlick->dFlickLine.SharedMaterial()), "Skins/Default/Note_DFlickLine");
    // The DFlick visual carries a second pair of materials, which are only required to exist.
    EXPECT_NE(dFlick->otherNormalMat, nullptr);
    EXPECT_NE(dFlick->otherHighlightMat, nullptr);
    pools->ReturnNote(NoteType::DFlick, *dFlick);

    auto* levelManager = LevelManager::Instance();
    ASSERT_NE(levelManager, nullptr);
    // The chart has one track; the size is asserted before the first element is taken.
    ASSERT_EQ(levelManager->Tracks().size(), 1u);
    const Gameplay::Controls::TrackControl& track = *levelManager->Tracks()[0];
    EXPECT_EQ(textureOf(track.trackBody.SharedMaterial()), "Skins/Default/Track_Body");
    EXPECT_EQ(textureOf(track.trackBottom.SharedMaterial()), "Skins/Default/Track_Bottom");
    EXPECT_EQ(textureOf(track.trackLine.SharedMaterial()), "Skins/Default/Track_Line");
    EXPECT_EQ(textureOf(track.trackApplique.SharedMaterial()), "Skins/Default/Track_Applique");
    // As with the hold applique, the track's is cut to a length, here by the track's scale, and so
    // uses the clipping shader.
    EXPECT_EQ(track.trackApplique.SharedMaterial()->Shader, Engine::Shaders::UnlitClip);

    // The background of the level's type behind the tracks, the applique scrolling over them.
    Engine::Node* back = host.App().GetScenes().ActiveScene().Find("[ Game Camera ]/BackGround");
    // The search goes by the node's path in the scene, so renaming the camera node or the
    // background makes it return null and ends the test here.
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(textureOf(back->GetComponent<Engine::MeshRenderer>()->SharedMaterial()), "Skins/Default/BG_1");
    // The applique belongs to the level manager's parts and not to the background node. For
    // background type 1 the name without a number means that the default skin shares one applique
    // among its backgrounds.
    const auto& applique = levelManager->Parts().mBackGroundApplique.SharedMaterial();
    ASSERT_NE(applique, nullptr);
    EXPECT_EQ(applique->MainTexture ? applique->MainTexture->Name() : "(none)", "Skins/Default/BG_Applique");
    EXPECT_EQ(applique->Shader, Engine::Shaders::UnlitScroll);

    LevelManager::SceneRequest = nullptr;
}

}  // namespace
}  // namespace TOVAMI::Testing
