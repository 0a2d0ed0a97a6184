#include "profile/UnlockLogicGroup.h"

namespace TOVAMI::Data {

namespace {
template <class T>
void ReadIfPresent(const nlohmann::ordered_json& json, const char* name, T& field) {
    if (const auto it = json.find(name); it != json.end()) field = it->get<T>();
}
template <class E>
void ReadEnumIfPresent(const nlohmann::ordered_json& json, const char* name, E& field) {
    if (const auto it = json.find(name); it != json.end()) field = static_cast<E>(it->get<std::int32_t>());
}
}  // namespace

UnlockLogicGroup UnlockLogicGroup::FromJson(const nlohmann::ordered_json& json) {
    UnlockLogicGroup group;
    if (json.is_null()) return group;
    if (const auto it = json.find("logics"); it != json.end()) {
        for (const auto& item : *it) {
            UnlockLogic logic;
            ReadEnumIfPresent(item, "logic", logic.logic);
            ReadIfPresent(item, "target", logic.target);
            ReadEnumIfPresent(item, "comparison", logic.comparison);
            ReadIfPresent(item, "value", logic.value);
            group.logics.push_back(std::move(logic));
        }
    }
    ReadIfPresent(json, "allAnd", group.allAnd);
    if (const auto it = json.find("links"); it != json.end()) {
        for (const auto& item : *it) {
            UnlockLogicLink link;
            ReadIfPresent(item, "collector", link.collector);
            ReadEnumIfPresent(item, "preLink", link.preLink);
            ReadIfPresent(item, "logicA", link.logicA);
            ReadEnumIfPresent(item, "link", link.link);
            ReadIfPresent(item, "logicB", link.logicB);
            group.links.push_back(link);
        }
    }
    return group;
}

nlohmann::ordered_json UnlockLogicGroup::ToJson() const {
    nlohmann::ordered_json json;
    json["logics"] = nlohmann::ordered_json::array();
    for (const auto& logic : logics) {
        json["logics"].push_back({{"logic", static_cast<std::int32_t>(logic.logic)},
                                  {"target", logic.target},
                                  {"comparison", static_cast<std::int32_t>(logic.comparison)},
                                  {"value", logic.value}});
    }
    json["allAnd"] = allAnd;
    json["links"] = nlohmann::ordered_json::array();
    for (const auto& link : links) {
        json["links"].push_back({{"collector", link.collector},
                                 {"preLink", static_cast<std::int32_t>(link.preLink)},
                                 {"logicA", link.logicA},
                                 {"link", static_cast<std::int32_t>(link.link)},
                                 {"logicB", link.logicB}});
    }
    return json;
}

}  // namespace TOVAMI::Data
