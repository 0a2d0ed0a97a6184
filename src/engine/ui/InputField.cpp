/*
 * Edits a UTF-8 string at a caret held as a byte offset, and mirrors it into a text, a placeholder
 * and a caret image. While the field is focused, Update turns keys and typed text into edits,
 * which end in Changed to refresh the view and raise the change event. Selection drives the focus:
 * OnSelect begins an edit, OnDeselect finishes it and raises the end event. LateUpdate advances
 * the blink and places the caret.
 */
#include "engine/ui/InputField.h"

#include <cmath>

#include "engine/Application.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/TextEditing.h"
#include "engine/ui/UiServices.h"

namespace TOVAMI::Engine::UI {

std::string InputField::Filter(std::string_view text) const {
    const std::string clean = SanitizeTypedText(text, multiLine_);
    if (type_ == InputContentType::Standard) return clean;
    std::string out;
    for (std::size_t pos = 0; pos < clean.size();) {
        const std::size_t start = pos;
        const char32_t c = DecodeUtf8(clean, pos);
        const bool digit = c >= U'0' && c <= U'9';
        bool keep = false;
        switch (type_) {
            case InputContentType::Integer:
                keep = digit || (c == U'-' && caret_pos_ == 0 && out.empty());
                break;
            case InputContentType::Decimal:
                // The point is looked for in the stored text and in what was accepted so far, so
                // "1.2.3" pasted into an empty field becomes "1.23".
                keep = digit || (c == U'-' && caret_pos_ == 0 && out.empty()) ||
                       (c == U'.' && value_.find('.') == std::string::npos &&
                        out.find('.') == std::string::npos);
                break;
            case InputContentType::Alphanumeric:
                keep = digit || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
                break;
            case InputContentType::Standard:
                keep = true;
                break;
        }
        if (keep) out.append(clean, start, pos - start);
    }
    return out;
}

void InputField::Insert(std::string_view text) {
    std::string add = Filter(text);
    if (limit_ > 0) {
        // The limit counts code points, not bytes. The min keeps the unsigned subtraction from
        // wrapping when the text is already longer than the limit. With a limit of 5 and 3
        // characters present, the first 2 of the added ones are kept.
        const std::size_t room =
            static_cast<std::size_t>(limit_) -
            std::min<std::size_t>(CountCodePoints(value_), static_cast<std::size_t>(limit_));
        std::size_t pos = 0, kept = 0;
        while (pos < add.size() && kept < room) {
            DecodeUtf8(add, pos);
            ++kept;
        }
        add.resize(pos);
    }
    if (add.empty()) return;
    value_.insert(caret_pos_, add);
    caret_pos_ += add.size();
    Changed();
}

void InputField::SetValue(std::string value, bool notify) {
    // Emptied before filtering because Filter looks at value_ and caret_pos_: a decimal point in
    // the old text would keep out the one in the new text.
    value_.clear();
    caret_pos_ = 0;
    const bool wasFocused = focused_;
    std::string filtered = Filter(value);
    if (limit_ > 0) {
        std::size_t pos = 0, kept = 0;
        while (pos < filtered.size() && kept < static_cast<std::size_t>(limit_)) {
            DecodeUtf8(filtered, pos);
            ++kept;
        }
        filtered.resize(pos);
    }
    value_ = std::move(filtered);
    caret_pos_ = value_.size();
    focused_ = wasFocused;
    Show();
    if (notify) onValueChanged_.Invoke(value_);
}

void InputField::Changed() {
    blink_ = 0;
    Show();
    onValueChanged_.Invoke(value_);
}

void InputField::Focus() {
    // With an event system the selection calls back into OnSelect and the widget selected before
    // loses its focus; without one the field starts the edit itself.
    if (EventSystem* events = EventSystem::Current())
        events->SetSelected(this);
    else
        OnSelect();
}

void InputField::EndEdit() {
    if (!focused_) return;
    if (EventSystem* events = EventSystem::Current(); events && events->Selected() == this)
        events->SetSelected(nullptr);
    else
        OnDeselect();
}

void InputField::OnSelect() {
    // A field that is not interactable may hold the selection but never becomes focused, so Update
    // ignores the keys.
    if (!IsInteractable()) return;
    focused_ = true;
    caret_pos_ = value_.size();
    blink_ = 0;
    Show();
}

void InputField::OnDeselect() {
    if (!focused_) return;
    // Cleared before the event is raised, so a handler that calls EndEdit returns at once and the
    // end is reported once per edit.
    focused_ = false;
    Show();
    onEndEdit_.Invoke(value_);
}

bool InputField::OnCancel() {
    if (!focused_) return false;
    EndEdit();
    return true;
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    // Disabling the field in the middle of an edit finishes it, and the end event still goes out.
    EndEdit();
}

void InputField::Update() {
    if (!focused_) return;
    const Input& input = App().GetInput();
    const bool control = input.GetKey(KeyCode::LeftControl) || input.GetKey(KeyCode::RightControl);
    // Only one of the three happens in a frame, so the text typed along with a paste or copy
    // shortcut is not inserted as well.
    if (control && input.GetKeyDown(KeyCode::V))
        Insert(UiServices::GetClipboard());
    else if (control && input.GetKeyDown(KeyCode::C))
        UiServices::SetClipboardText(value_);
    else if (!input.TextInput().empty())
        Insert(input.TextInput());

    if (input.GetKeyDown(KeyCode::Backspace) && caret_pos_ > 0) {
        // Steps by boundaries and not by bytes, since one character may take several and the caret
        // must not land inside it.
        const std::size_t from = PreviousBoundary(value_, caret_pos_);
        value_.erase(from, caret_pos_ - from);
        caret_pos_ = from;
        Changed();
    }
    if (input.GetKeyDown(KeyCode::Delete) && caret_pos_ < value_.size()) {
        value_.erase(caret_pos_, NextBoundary(value_, caret_pos_) - caret_pos_);
        Changed();
    }
    if (input.GetKeyDown(KeyCode::LeftArrow)) caret_pos_ = PreviousBoundary(value_, caret_pos_), blink_ = 0;
    if (input.GetKeyDown(KeyCode::RightArrow)) caret_pos_ = NextBoundary(value_, caret_pos_), blink_ = 0;
    if (input.GetKeyDown(KeyCode::Home)) caret_pos_ = 0, blink_ = 0;
    if (input.GetKeyDown(KeyCode::End)) caret_pos_ = value_.size(), blink_ = 0;
    if (input.GetKeyDown(KeyCode::Return)) {
        if (multiLine_)
            Insert("\n");
        else
            EndEdit();
    }
}

void InputField::LateUpdate() {
    Selectable::LateUpdate();
    if (!focused_) return;
    blink_ += App().GetTime().UnscaledDeltaTime();
    ShowCaret();
}

void InputField::Show() {
    if (Text* text = text_.Get()) {
        text->SetRichText(false);
        if (text->GetText() != value_) text->SetText(value_);
    }
    if (Text* placeholder = placeholder_.Get()) placeholder->SetEnabled(value_.empty() && !focused_);
    ShowCaret();
}

void InputField::ShowCaret() {
    Image* caret = caret_.Get();
    if (!caret) return;
    // Shown in the first half of each second: 1.3 is visible, 1.7 is not. Setting blink_ to 0 on
    // an edit or a move therefore shows the caret at once.
    const bool visible = focused_ && std::fmod(blink_, 1.0f) < 0.5f;
    caret->SetEnabled(visible);
    Text* text = text_.Get();
    // Measuring is skipped while the caret is hidden or neither it nor the text has changed; a
    // move made while hidden is caught up when it next shows.
    if (!visible || !text || (caretPlacedAt_ == caret_pos_ && caretTextVersion_ == text->Version())) return;
    // The caret sits after the text before it, measured as the text component lays it out.
    const std::string saved = text->GetText();
    text->SetText(value_.substr(0, caret_pos_));
    const float before = text->PreferredSize().x;
    text->SetText(saved);
    const float width = text->PreferredSize().x;
    const Rect box = text->GetRect().LocalRect();
    float start = box.X;
    const TextAnchor a = text->Alignment();
    if (a == TextAnchor::UpperCenter || a == TextAnchor::MiddleCenter || a == TextAnchor::LowerCenter)
        start = box.X + (box.Width - width) / 2;
    else if (a == TextAnchor::UpperRight || a == TextAnchor::MiddleRight || a == TextAnchor::LowerRight)
        start = box.X + box.Width - width;
    RectTransform& caretRect = caret->GetRect();
    caretRect.SetAnchors({0, 0.5f}, {0, 0.5f});
    // Counted from the left edge: a centred text 80 wide in a box of 200 starts at 60, and with 30
    // before the caret this gives 90.
    caretRect.SetAnchoredPosition({start - box.X + before, 0});
    caretPlacedAt_ = caret_pos_;
    // Read after the text was put back, so the swaps made for measuring do not count as a change
    // next time.
    caretTextVersion_ = text->Version();
}

}  // namespace TOVAMI::Engine::UI
