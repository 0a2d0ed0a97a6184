#pragma once
// A list of handlers called in the order they were added. Handlers may add or remove handlers
// (themselves included) while the event runs: additions take part from the next invocation,
// removals at once.

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace TOVAMI::Engine {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    // Returns an id for Remove.
    int Add(Handler handler) {
        (depth_ > 0 ? added_ : handlers_).push_back({nextId_, std::move(handler), false});
        return nextId_++;
    }
    int operator+=(Handler handler) { return Add(std::move(handler)); }
    void Remove(int id) {
        for (auto* list : {&handlers_, &added_})
            for (auto& entry : *list)
                if (entry.Id == id) entry.Removed = true;
        Compact();
    }
    void Clear() {
        for (auto* list : {&handlers_, &added_})
            for (auto& entry : *list) entry.Removed = true;
        Compact();
    }
    bool Empty() const {
        for (const auto* list : {&handlers_, &added_})
            for (const auto& entry : *list)
                if (!entry.Removed) return false;
        return true;
    }

    void Invoke(Args... args) {
        ++depth_;
        for (std::size_t i = 0; i < handlers_.size(); ++i) {
            if (!handlers_[i].Removed && handlers_[i].Function) handlers_[i].Function(args...);
        }
        --depth_;
        Compact();
    }
    void operator()(Args... args) { Invoke(std::forward<Args>(args)...); }

private:
    struct Entry {
        int Id;
        Handler Function;
        bool Removed;
    };
    void Compact() {
        if (depth_ > 0) return;
        std::erase_if(handlers_, [](const Entry& e) { return e.Removed; });
        for (auto& entry : added_)
            if (!entry.Removed) handlers_.push_back(std::move(entry));
        added_.clear();
    }

    std::vector<Entry> handlers_;
    std::vector<Entry> added_;  // added while running
    int nextId_ = 1;
    int depth_ = 0;
};

}  // namespace TOVAMI::Engine
