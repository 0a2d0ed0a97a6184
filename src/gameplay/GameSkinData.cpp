/*
 * Turns a skin's JSON into checked layout values and hands out its pictures by name. Load fetches
 * the data asset and passes its text to FromJson, which starts from a default skin and overwrites
 * the members it finds. The picture getters build a name and end in GetTexture, which keeps one
 * cache and tries the skin's folder before the default skin's. SetLoader and UnloadAssets empty
 * that cache, so a later lookup loads again.
 */
#include "gameplay/GameSkinData.h"

#include <stdexcept>
#include <utility>

#include "engine/Application.h"
#include "engine/Resources.h"
#include "gameplay/NoteTypes.h"

namespace TOVAMI::Gameplay {

namespace {

using Json = nlohmann::ordered_json;

// Puts the source in front, so the message tells which skin failed. It never returns, so callers
// need no else branch.
[[noreturn]] void Fail(const std::string& source, const std::string& what) {
    throw std::runtime_error("skin data \"" + source + "\": " + what);
}

// The four readers share one rule: an absent member leaves `out` as it was, so the default
// survives, while a present one of the wrong kind throws. An explicit null counts as present and
// is refused.
void ReadVector(const Json& data, const char* name, const std::string& source, Engine::Vector3& out) {
    const auto found = data.find(name);
    if (found == data.end()) return;
    if (!found->is_array() || found->size() != 3)
        Fail(source, std::string("\"") + name + "\" is not a list of three numbers");
    // Elements are stored one by one, so a bad third number throws after two were written;
    // FromJson's half-filled skin is then dropped with the exception.
    for (std::size_t i = 0; i < 3; ++i) {
        if (!(*found)[i].is_number()) Fail(source, std::string("\"") + name + "\" is not a list of three numbers");
        out[static_cast<int>(i)] = (*found)[i].get<float>();
    }
}

void ReadFloat(const Json& data, const char* name, const std::string& source, float& out) {
    const auto found = data.find(name);
    if (found == data.end()) return;
    if (!found->is_number()) Fail(source, std::string("\"") + name + "\" is not a number");
    out = found->get<float>();
}

void ReadBool(const Json& data, const char* name, const std::string& source, bool& out) {
    const auto found = data.find(name);
    if (found == data.end()) return;
    if (!found->is_boolean()) Fail(source, std::string("\"") + name + "\" is not true or false");
    out = found->get<bool>();
}

void ReadText(const Json& data, const char* name, const std::string& source, std::string& out) {
    const auto found = data.find(name);
    if (found == data.end()) return;
    if (!found->is_string()) Fail(source, std::string("\"") + name + "\" is not a text");
    out = found->get<std::string>();
}

}  // namespace

GameSkinData GameSkinData::FromJson(std::string_view text, const std::string& source) {
    Json data;
    try {
        data = Json::parse(text);
    } catch (const Json::exception& e) {
        Fail(source, std::string("not JSON: ") + e.what());
    }
    // find() on a list or a number finds nothing, so without this check a text such as [] would
    // pass as a skin made of defaults.
    if (!data.is_object()) Fail(source, "not a JSON object");

    GameSkinData skin;
    ReadText(data, "skinIdentifier", source, skin.skinIdentifier);
    ReadText(data, "skinNameLangKey", source, skin.skinNameLangKey);
    ReadBool(data, "bgAppliqueMulti", source, skin.bgAppliqueMulti);
    ReadFloat(data, "bgAppliqueAlpha", source, skin.bgAppliqueAlpha);
    ReadFloat(data, "bgAppliqueSpeed", source, skin.bgAppliqueSpeed);
    ReadVector(data, "trackBottomOffset", source, skin.trackBottomOffset);
    ReadVector(data, "trackBottomScale", source, skin.trackBottomScale);
    ReadVector(data, "trackCenterOffset", source, skin.trackCenterOffset);
    ReadVector(data, "trackBodyOffset", source, skin.trackBodyOffset);
    ReadVector(data, "trackBodyScale", source, skin.trackBodyScale);
    ReadVector(data, "trackLineOffset", source, skin.trackLineOffset);
    ReadVector(data, "trackLineScale", source, skin.trackLineScale);
    ReadVector(data, "trackAppliqueOffset", source, skin.trackAppliqueOffset);
    ReadVector(data, "trackAppliqueScale", source, skin.trackAppliqueScale);
    ReadFloat(data, "trackAppliqueAlpha", source, skin.trackAppliqueAlpha);
    ReadVector(data, "noteOffset", source, skin.noteOffset);
    ReadVector(data, "noteScale", source, skin.noteScale);
    ReadVector(data, "holdCenterOffset", source, skin.holdCenterOffset);
    ReadFloat(data, "holdCenterScaleFunc", source, skin.holdCenterScaleFunc);
    ReadVector(data, "holdBodyOffset", source, skin.holdBodyOffset);
    ReadVector(data, "holdBodyScale", source, skin.holdBodyScale);
    ReadVector(data, "holdEndOffset", source, skin.holdEndOffset);
    ReadVector(data, "holdEndScale", source, skin.holdEndScale);
    ReadVector(data, "holdAppliqueOffset", source, skin.holdAppliqueOffset);
    ReadVector(data, "holdAppliqueScale", source, skin.holdAppliqueScale);
    ReadFloat(data, "holdAppliqueAlpha", source, skin.holdAppliqueAlpha);
    // The member starts as "Default", so this fires only when the text sets it to "". GetTexture
    // would then build paths like "Skins//Track_Body".
    if (skin.skinIdentifier.empty()) Fail(source, "\"skinIdentifier\" is empty");
    return skin;
}

// skinId only picks the data asset. Pictures are looked up later under the skinIdentifier read
// from its text, so the two must agree for a skin to use its own folder.
std::shared_ptr<GameSkinData> GameSkinData::Load(std::string_view skinId) {
    const std::string path = "Skins/" + std::string(skinId) + "/GameSkinData";
    const auto asset = Engine::Resources::Load<Engine::TextAsset>(path);
    if (!asset) Fail(path, "missing");
    return std::make_shared<GameSkinData>(FromJson(asset->Text(), path));
}

void GameSkinData::SetLoader(TextureLoader loader) {
    loader_ = std::move(loader);
    // Old entries, nulls included, came from the previous loader and would hide what the new one
    // finds.
    cache_.clear();
}

// A loader that was set wins and needs no application; without either the result is null.
GameSkinData::TexturePtr GameSkinData::LoadFrom(const std::string& path) const {
    if (loader_) return loader_(path);
    if (!Engine::Application::TryCurrent()) return nullptr;
    return Engine::Resources::Load<Engine::Texture>(path);
}

// Entries are kept under the bare name, whichever folder supplied the picture. For a skin "Neon",
// "BG_2" is tried as "Skins/Neon/BG_2", then as "Skins/Default/BG_2"; a null from both stays
// cached until the cache is emptied.
GameSkinData::TexturePtr GameSkinData::GetTexture(const std::string& name) {
    if (const auto found = cache_.find(name); found != cache_.end()) return found->second;
    TexturePtr texture = LoadFrom("Skins/" + skinIdentifier + "/" + name);
    // For the default skin both paths are the same, so the second try is skipped.
    if (!texture && skinIdentifier != DefaultSkinId) texture = LoadFrom("Skins/" + std::string(DefaultSkinId) + "/" + name);
    cache_.emplace(name, texture);
    return texture;
}

GameSkinData::TexturePtr GameSkinData::GetNoteTexture(Data::NoteType type, bool isHighLighted) {
    std::string name = "Note_" + std::string(NoteTypes::Of(type).Name);
    if (isHighLighted) name += "_HL";
    return GetTexture(name);
}

GameSkinData::HoldTextures GameSkinData::GetHoldTextures() {
    return {GetTexture("Note_Hold_Body"), GetTexture("Note_Hold_End"), GetTexture("Note_Hold_Applique")};
}

GameSkinData::TexturePtr GameSkinData::GetDFlickLine() { return GetTexture("Note_DFlickLine"); }

GameSkinData::TrackTextures GameSkinData::GetTrackTextures() {
    TrackTextures textures;
    textures.bottom = GetTexture("Track_Bottom");
    textures.body = GetTexture("Track_Body");
    textures.line = GetTexture("Track_Line");
    textures.applique = GetTexture("Track_Applique");
    textures.lightPrecise = GetTexture("Track_Light_P");
    textures.lightGreat = GetTexture("Track_Light_G");
    return textures;
}

GameSkinData::TexturePtr GameSkinData::GetBackGround(int type) { return GetTexture("BG_" + std::to_string(type)); }

GameSkinData::TexturePtr GameSkinData::GetBackGroundApplique(int type) {
    return GetTexture(bgAppliqueMulti ? "BG_Applique_" + std::to_string(type) : std::string("BG_Applique"));
}

void GameSkinData::UnloadAssets() {
    // Holders keep their pictures; the engine's cache forgets this skin's paths.
    if (!loader_ && Engine::Application::TryCurrent()) {
        // The cache does not record which folder a picture came from, so both possible paths are
        // released. Pictures from a custom loader are not the engine's to release, hence the check
        // above.
        for (const auto& [name, texture] : cache_) {
            Engine::Resources::Release("Skins/" + skinIdentifier + "/" + name);
            Engine::Resources::Release("Skins/" + std::string(DefaultSkinId) + "/" + name);
        }
    }
    cache_.clear();
}

}  // namespace TOVAMI::Gameplay
