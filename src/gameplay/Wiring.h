#pragma once
// How the game scene's managers get their parts: the scene builder makes the parts, gathers
// references to them in the manager's View and hands it over with Init(view) before the manager
// starts. A View is an aggregate of references, so a part left out does not compile; a manager
// used before it was given its view throws instead of running on half its parts.

#include <optional>
#include <stdexcept>
#include <string>

namespace TOVAMI::Gameplay {

template <class View>
class Wired {
public:
    void Set(const View& view) { view_.emplace(view); }
    bool IsSet() const { return view_.has_value(); }

    const View& operator*() const {
        if (!view_) throw std::logic_error("a game scene part was used before its Init");
        return *view_;
    }
    const View* operator->() const { return &**this; }

private:
    std::optional<View> view_;
};

}  // namespace TOVAMI::Gameplay
