#pragma once
// Panels inside one scene (a menu's pages): a stack of named panels of which the top one shows.
// Requests change the stack at once; what shows follows at the end of the frame, between frames:
// the panel that was shown closes and the new top opens, with their animations running together
// (by default a fade of the panel's CanvasGroup). Several requests in one frame land as one
// change (only the final top opens).
//
//   PanelStack& panels = root.AddComponent<PanelStack>();
//   panels.Add(homePanel);  panels.Add(chapterPanel);          // keys "Home", "Chapter"
//   panels.Open("Home");      // shows Home at the end of this frame
//   panels.Open("Chapter");   // Home closes, Chapter opens; Home stays beneath it
//   panels.Back();            // back to Home (Chapter's back target)
//
// A panel's back target is where Back leads from it: the key set with SetBackTarget, else the
// panel beneath it. A target that is not a panel of the stack (another scene, say) is for the
// caller: Back returns false and leaves the stack alone.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Task.h"

namespace TOVAMI::Engine {

namespace UI {
class CanvasGroup;
}

// A panel of a PanelStack: derive from it (or use it as it is) on the panel's root node.
class Panel : public Component {
public:
    // The name the stack knows it by.
    const std::string& Key() const { return key_; }
    void SetKey(std::string key) { key_ = std::move(key); }
    // Shown as the stack's top panel (from the end of the frame that opened it).
    bool IsOpen() const { return open_; }

    // The default animation: seconds of real time to fade the group in and out (0: at once).
    void SetFade(float inSeconds, float outSeconds) {
        fadeIn_ = inSeconds;
        fadeOut_ = outSeconds;
    }
    float FadeInSeconds() const { return fadeIn_; }
    float FadeOutSeconds() const { return fadeOut_; }

    // The CanvasGroup on the panel's node (added when missing).
    UI::CanvasGroup& Group();

protected:
    // The look of opening and closing. By default: shown, interactable, faded in; and not
    // interactable (letting touches through), faded out, hidden. Override for an own animation.
    virtual void AnimateOpen();
    virtual void AnimateClose();
    // After the animation started. `from` / `to`: the key of the panel closed / opened with it
    // ("" for none).
    virtual void OnOpen(std::string_view /*from*/) {}
    virtual void OnClose(std::string_view /*to*/) {}

private:
    friend class PanelStack;
    std::string key_;
    UI::CanvasGroup* group_ = nullptr;
    float fadeIn_ = 0.2f;
    float fadeOut_ = 0.2f;
    bool open_ = false;
};

class PanelStack final : public Component {
public:
    // Makes `panel` one of the stack's panels, closed and hidden. Its key must be set and new.
    void Add(Panel& panel);
    Panel* Find(std::string_view key) const;

    // Puts panel `key` on top. A panel already in the stack is brought back instead: the ones
    // above it are taken off. Unknown keys are logged and ignored; false then.
    bool Open(std::string_view key);
    // Takes the top off and puts `key` in its place (Open on an empty stack).
    bool Replace(std::string_view key);
    // Takes the top off; false when the stack is empty.
    bool Close();
    // Goes to the top panel's back target: brings it back when it is in the stack, else puts it
    // in the top's place. False (nothing changes) when the target is none or not a panel here.
    bool Back();

    // Where Back leads from panel `key`: its own target, else the panel beneath it, else "".
    std::string BackTarget(std::string_view key) const;
    void SetBackTarget(std::string_view key, std::string target);
    void ClearBackTarget(std::string_view key);

    // The stack as asked for, bottom first (requests of this frame included).
    const std::vector<std::string>& Entries() const { return stack_; }
    // The panel the stack asks for: the top entry, or "" when empty.
    std::string_view TopKey() const;
    // The panel shown now (changes land at the end of the frame), or null.
    Panel* Shown() const { return Find(shown_); }
    bool HasPending() const { return pending_; }
    // Applies the requests now instead of at the end of the frame (set-up code that must show its
    // first panel in the frame it builds it).
    void Flush();

    // Raised when a change lands, with the keys of the panel closed and the one opened ("" for none).
    Event<std::string_view, std::string_view>& Switched() { return switched_; }

private:
    void Request();
    static Task<> ApplyAtEndOfFrame(PanelStack* self);
    void Remove(std::string_view key);

    std::vector<WeakRef<Panel>> panels_;
    std::vector<std::string> stack_;
    std::unordered_map<std::string, std::string> backTargets_;
    std::string shown_;
    bool pending_ = false;
    Task<> applier_;
    Event<std::string_view, std::string_view> switched_;
};

}  // namespace TOVAMI::Engine
