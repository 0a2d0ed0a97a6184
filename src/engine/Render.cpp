/*
 * Holds data used for drawing: shader property ids, blocks of property values, the properties each
 * shader knows, and a quad mesh. Names become small integer ids through one process-wide table
 * guarded by a mutex; property blocks and shader checks then compare those ids. Material joins the
 * two by accepting a property that is either set on it or known to its shader.
 */
#include "engine/Render.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <unordered_map>

namespace TOVAMI::Engine {

namespace {
// An id is its name's index in Names and Ids is the reverse map, so both must grow together under
// the mutex. The first new name gets 3.
struct PropertyTable {
    std::mutex Mutex;
    std::vector<std::string> Names{"_Color", "_Clip", "_MainTex"};
    std::unordered_map<std::string, int> Ids{{"_Color", 0}, {"_Clip", 1}, {"_MainTex", 2}};
};
PropertyTable& Table() {
    static PropertyTable table;
    return table;
}
}  // namespace

int ShaderProperty::ToId(std::string_view name) {
    PropertyTable& table = Table();
    std::lock_guard lock(table.Mutex);
    const std::string key(name);
    if (const auto it = table.Ids.find(key); it != table.Ids.end()) return it->second;
    const int id = static_cast<int>(table.Names.size());
    table.Names.push_back(key);
    table.Ids.emplace(key, id);
    return id;
}

// Returns a copy, because another thread's ToId may reallocate Names once the lock is released.
std::string ShaderProperty::Name(int id) {
    PropertyTable& table = Table();
    std::lock_guard lock(table.Mutex);
    if (id < 0 || id >= static_cast<int>(table.Names.size())) return {};
    return table.Names[static_cast<std::size_t>(id)];
}

const MaterialPropertyBlock::Entry* MaterialPropertyBlock::Find(int id) const {
    for (const Entry& e : entries_)
        if (e.Id == id) return &e;
    return nullptr;
}

// Keeps one entry per id, so setting a float over a colour replaces it.
void MaterialPropertyBlock::SetFloat(int id, float value) {
    for (Entry& e : entries_) {
        if (e.Id == id) {
            e.Value = Vector4(value, 0, 0, 0);
            e.IsFloat = true;
            return;
        }
    }
    entries_.push_back({id, Vector4(value, 0, 0, 0), true});
}

void MaterialPropertyBlock::SetColor(int id, const Color& color) {
    for (Entry& e : entries_) {
        if (e.Id == id) {
            e.Value = color;
            e.IsFloat = false;
            return;
        }
    }
    entries_.push_back({id, color, false});
}

// The stored kind isn't checked: a colour yields its first component here, and GetColor on a float
// of 0.5 yields (0.5, 0, 0, 0).
std::optional<float> MaterialPropertyBlock::GetFloat(int id) const {
    const Entry* e = Find(id);
    if (!e) return std::nullopt;
    return e->Value.x;
}

std::optional<Color> MaterialPropertyBlock::GetColor(int id) const {
    const Entry* e = Find(id);
    if (!e) return std::nullopt;
    return e->Value;
}

bool Shaders::HasProperty(std::string_view shader, int propertyId) {
    if (propertyId == ShaderProperty::Color || propertyId == ShaderProperty::MainTex) return true;
    static const int scroll = ShaderProperty::ToId("_YAdded");
    static const int fades[] = {ShaderProperty::ToId("_AlphaLX"), ShaderProperty::ToId("_AlphaRX"),
                                ShaderProperty::ToId("_AlphaTY"), ShaderProperty::ToId("_AlphaBY")};
    if (shader == UnlitClip) return propertyId == ShaderProperty::Clip;
    if (shader == UnlitScroll) return propertyId == scroll;
    if (shader == EdgeFade) return std::find(std::begin(fades), std::end(fades), propertyId) != std::end(fades);
    return false;
}

bool Material::HasProperty(int propertyId) const {
    return Properties.Has(propertyId) || Shaders::HasProperty(Shader, propertyId);
}

std::shared_ptr<Mesh> Mesh::Quad(float width, float height, Vector2 pivot) {
    auto mesh = std::make_shared<Mesh>();
    mesh->Name = "Quad";
    // The pivot is the fraction of the size that lands on the origin: width 2 with pivot 0.5 spans
    // -1 to 1, with pivot 0 it spans 0 to 2.
    const float x0 = -pivot.x * width;
    const float y0 = -pivot.y * height;
    mesh->Vertices = {{x0, y0, 0}, {x0 + width, y0, 0}, {x0 + width, y0 + height, 0}, {x0, y0 + height, 0}};
    mesh->Uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh->Indices = {0, 2, 1, 0, 3, 2};
    return mesh;
}

}  // namespace TOVAMI::Engine
