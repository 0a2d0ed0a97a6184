/*
 * Sits between an input source and its reader: Poll forwards to the wrapped source and copies the
 * pointer and key events it appended, stamped with the frame's time. The list keeps growing over
 * the recorder's life; ToJson renders it without changing it, and Save writes that text. The
 * wrapped source is held by plain pointer and must outlive the polling.
 */
#include "engine/InputRecorder.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

namespace TOVAMI::Engine {

namespace {

const char* ActionName(PointerAction action) {
    switch (action) {
        case PointerAction::Down: return "down";
        case PointerAction::Move: return "move";
        case PointerAction::Up: return "up";
        case PointerAction::Cancel: return "cancel";
    }
    return "move";
}

}  // namespace

void InputRecorder::Poll(double realtime, InputEvents& into) {
    // The caller's lists may already hold events; these sizes mark where the new ones begin, so
    // earlier ones are not recorded.
    const std::size_t firstPointer = into.Pointers.size();
    const std::size_t firstKey = into.Keys.size();
    inner_->Poll(realtime, into);
    // Pointer and key events of one frame are applied independently, so keeping each list's own
    // order is enough for an exact replay.
    for (std::size_t i = firstPointer; i < into.Pointers.size(); ++i)
        events_.push_back({realtime, false, into.Pointers[i], {}});
    for (std::size_t i = firstKey; i < into.Keys.size(); ++i)
        events_.push_back({realtime, true, {}, into.Keys[i]});
}

std::string InputRecorder::ToJson() const {
    nlohmann::json list = nlohmann::json::array();
    for (const Recorded& e : events_) {
        nlohmann::json item;
        // Doubles are written in round-trip form, so the replay sees the same frame times.
        item["time"] = e.Time;
        // A key press becomes {"action":"key","down":true,"key":"Space","time":1.5}; a pointer
        // event carries finger, x and y in place of key and down.
        if (e.IsKey) {
            item["action"] = "key";
            item["key"] = std::string(KeyCodeName(e.Key.Key));
            item["down"] = e.Key.Down;
        } else {
            item["finger"] = e.Pointer.FingerId;
            item["action"] = ActionName(e.Pointer.Action);
            item["x"] = e.Pointer.Position.x;
            item["y"] = e.Pointer.Position.y;
        }
        list.push_back(std::move(item));
    }
    nlohmann::json root;
    root["events"] = std::move(list);
    return root.dump();
}

void InputRecorder::Save(const std::filesystem::path& file) const {
    const std::string text = ToJson();
    std::filesystem::path temp = file;
    // Appended to the whole name, so "run.json" is first written as "run.json.tmp" in the same
    // folder.
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write " + temp.string());
        out << text << '\n';
        // Closing flushes the buffer, so a full disk shows up in the check below, before the
        // rename replaces the old file.
        out.close();
        if (!out) throw std::runtime_error("cannot write " + temp.string());
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        // Passing ec keeps remove from throwing, so the caller gets the error below.
        std::filesystem::remove(temp, ec);
        throw std::runtime_error("cannot write " + file.string());
    }
}

}  // namespace TOVAMI::Engine
