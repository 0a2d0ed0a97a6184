/*
 * Collects SDL input events between frames and hands them over in one batch. Handle turns each
 * event into queued pointer, key, text, hover or wheel data, using FingerIds to give a mouse press
 * or touch a small stable id and PointerSpace to place it in drawable pixels. Poll then appends
 * the batch to the caller's InputEvents, empties the queues and advances the poll counter. That
 * counter is the clock by which FingerIds decides when a released id may be used again.
 */
#include "engine/sdl/SdlInput.h"

#include <SDL.h>

namespace TOVAMI::Engine::Sdl {

// ---- FingerIds -----------------------------------------------------------------------------

std::optional<int> FingerIds::Acquire(const Key& key, long long poll) {
    // A key that is already down keeps its id, so a repeated press never occupies two slots.
    if (const auto held = Find(key)) return held;
    for (int id = 0; id < Count; ++id) {
        Slot& slot = slots_[static_cast<std::size_t>(id)];
        // Skips ids in use and ids still resting after a release; the first one left is the lowest
        // free id.
        if (slot.Held || poll < slot.FreeFrom) continue;
        slot.Held = true;
        slot.Owner = key;
        return id;
    }
    return std::nullopt;
}

std::optional<int> FingerIds::Find(const Key& key) const {
    for (int id = 0; id < Count; ++id) {
        const Slot& slot = slots_[static_cast<std::size_t>(id)];
        if (slot.Held && slot.Owner == key) return id;
    }
    return std::nullopt;
}

std::optional<int> FingerIds::Release(const Key& key, long long poll) {
    const auto id = Find(key);
    if (!id) return std::nullopt;
    Slot& slot = slots_[static_cast<std::size_t>(*id)];
    slot.Held = false;
    // An id released at poll 5 is refused at polls 5 and 6 and can be given out from poll 7.
    // ReleaseAll applies the same delay.
    slot.FreeFrom = poll + 2;
    return id;
}

std::vector<int> FingerIds::Held() const {
    std::vector<int> held;
    for (int id = 0; id < Count; ++id)
        if (slots_[static_cast<std::size_t>(id)].Held) held.push_back(id);
    return held;
}

std::vector<int> FingerIds::ReleaseAll(long long poll) {
    std::vector<int> released;
    for (int id = 0; id < Count; ++id) {
        Slot& slot = slots_[static_cast<std::size_t>(id)];
        if (!slot.Held) continue;
        slot.Held = false;
        slot.FreeFrom = poll + 2;
        released.push_back(id);
    }
    return released;
}

// ---- PointerSpace --------------------------------------------------------------------------

Vector2 PointerSpace::FromWindow(float x, float y) const {
    // The scale differs from 1 on HiDPI displays. With an 800 x 600 window and a 1600 x 1200
    // drawable, the point (100, 50) becomes (200, 1100): both axes double, then y is flipped. A
    // window size of zero, or less, is replaced by 1 to avoid dividing by zero.
    const float sx = static_cast<float>(DrawableWidth) / static_cast<float>(WindowWidth > 0 ? WindowWidth : 1);
    const float sy = static_cast<float>(DrawableHeight) / static_cast<float>(WindowHeight > 0 ? WindowHeight : 1);
    return Vector2(x * sx, static_cast<float>(DrawableHeight) - y * sy);
}

Vector2 PointerSpace::FromNormalised(float x, float y) const {
    // Needs no window size, as touches arrive as fractions: (0.25, 0.25) on a 1600 x 1200 drawable
    // gives (400, 900).
    return Vector2(x * static_cast<float>(DrawableWidth), (1.0f - y) * static_cast<float>(DrawableHeight));
}

// ---- keys ----------------------------------------------------------------------------------

KeyCode ToKeyCode(std::int32_t key) {
    // Letters, digits and function keys are mapped by their offset from the first of the range, so
    // SDLK_c gives KeyCode::A + 2. This relies on KeyCode listing A to Z, Alpha0 to Alpha9 and F1
    // to F12 consecutively and in order.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
    switch (key) {
        case SDLK_ESCAPE: return KeyCode::Escape;
        // Both Enter keys give the same code, so the engine cannot tell them apart.
        case SDLK_RETURN: case SDLK_KP_ENTER: return KeyCode::Return;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_PAGEUP: return KeyCode::PageUp;
        case SDLK_PAGEDOWN: return KeyCode::PageDown;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        default: return KeyCode::None;
    }
}

// ---- SdlInput ------------------------------------------------------------------------------

bool SdlInput::Handle(const SDL_Event& event, const PointerSpace& space) {
    // Queues a pointer event and remembers where it happened, because ReleaseAll has no event to
    // take a position from.
    const auto pointer = [&](int id, PointerAction action, Vector2 position) {
        pointers_.push_back({id, action, position});
        lastPosition_[static_cast<std::size_t>(id)] = position;
    };
    // The mouse draws its id from the same pool as the touches, under a key of its own. It gets
    // the lowest free id at the time of the press.
    const FingerIds::Key mouse{MouseDevice, 0};
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN: {
            // Mouse events that SDL makes up from touches are dropped; the finger events already
            // report them, and one touch would count as two pointers. They still return true,
            // since they are input.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return true;
            if (const auto id = fingers_.Acquire(mouse, poll_))
                pointer(*id, PointerAction::Down, space.FromWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
            return true;
        }
        case SDL_MOUSEMOTION: {
            if (event.motion.which == SDL_TOUCH_MOUSEID) return true;
            const Vector2 at = space.FromWindow(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            // Find succeeds only while the left button holds an id, so a move without a press
            // changes the hover position and queues no pointer event.
            if (const auto id = fingers_.Find(mouse)) pointer(*id, PointerAction::Move, at);
            hover_ = at;
            // Moving inside the window cancels a MouseLeft that came earlier in the same batch.
            hoverLeft_ = false;
            return true;
        }
        case SDL_MOUSEBUTTONUP: {
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return true;
            if (const auto id = fingers_.Release(mouse, poll_))
                pointer(*id, PointerAction::Up, space.FromWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const FingerIds::Key key{static_cast<std::int64_t>(event.tfinger.touchId),
                                     static_cast<std::int64_t>(event.tfinger.fingerId)};
            const Vector2 position = space.FromNormalised(event.tfinger.x, event.tfinger.y);
            if (event.type == SDL_FINGERDOWN) {
                // When no id is free the finger gets no Down, and its later motion and lift find
                // no id either, so the engine never sees half a gesture.
                if (const auto id = fingers_.Acquire(key, poll_)) pointer(*id, PointerAction::Down, position);
            } else if (event.type == SDL_FINGERMOTION) {
                if (const auto id = fingers_.Find(key)) pointer(*id, PointerAction::Move, position);
            } else if (const auto id = fingers_.Release(key, poll_)) {
                pointer(*id, PointerAction::Up, position);
            }
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is swallowed: holding a key yields one press and one release.
            if (event.key.repeat != 0) return true;
            const KeyCode code = ToKeyCode(event.key.keysym.sym);
            if (code == KeyCode::None) return true;
            const bool down = event.type == SDL_KEYDOWN;
            keys_.push_back({code, down});
            // Kept apart from the queue, which Poll empties, so that ReleaseAll still knows which
            // keys are down several frames later.
            keyDown_[static_cast<std::size_t>(code)] = down;
            return true;
        }
        case SDL_TEXTINPUT:
            text_ += event.text.text;
            return true;
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) return true;
            // SDL reports a flipped ("natural") wheel with reversed signs; multiplying by -1
            // undoes that. Several wheel events between two polls add up.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            wheel_ += Vector2(event.wheel.preciseX, event.wheel.preciseY) * flip;
            return true;
        }
        default:
            return false;
    }
}

// Queues an Up at the last known position of each held pointer and a release for each held key,
// all delivered by the next Poll. A real release arriving afterwards for such a pointer finds no
// id and is ignored.
void SdlInput::ReleaseAll() {
    for (const int id : fingers_.ReleaseAll(poll_))
        pointers_.push_back({id, PointerAction::Up, lastPosition_[static_cast<std::size_t>(id)]});
    for (std::size_t i = 0; i < keyDown_.size(); ++i) {
        if (!keyDown_[i]) continue;
        keys_.push_back({static_cast<KeyCode>(i), false});
        keyDown_[i] = false;
    }
}

// Appends to `into` and does not overwrite it, so events already there survive. Everything
// gathered is then reset, so each event is delivered once; held ids and keyDown_ carry over, as
// they describe what is still down.
void SdlInput::Poll(double /*realtime*/, InputEvents& into) {
    into.Pointers.insert(into.Pointers.end(), pointers_.begin(), pointers_.end());
    into.Keys.insert(into.Keys.end(), keys_.begin(), keys_.end());
    into.Text += text_;
    // Set only if the mouse moved since the last poll; otherwise the caller's value stays.
    if (hover_) into.Hover = hover_;
    into.HoverLeft = into.HoverLeft || hoverLeft_;
    into.Wheel += wheel_;
    wheel_ = Vector2(0);
    hover_.reset();
    hoverLeft_ = false;
    pointers_.clear();
    keys_.clear();
    text_.clear();
    // Counted last, so events handled before this call and a release they caused belong to the
    // same poll number.
    ++poll_;
}

}  // namespace TOVAMI::Engine::Sdl
