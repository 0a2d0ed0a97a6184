#pragma once
// A one-line (or multi-line) text box. A press gives it the selection; while selected it takes
// the frame's typed UTF-8 text (no input-method composition), Backspace/Delete, the arrows, Home
// and End, Ctrl+V (paste) and Ctrl+C (copy all); Return ends the edit on one-line fields, and so
// does a press elsewhere. The caret blinks every half second of real time.

#include <string>

#include "engine/Event.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace TOVAMI::Engine::UI {

enum class InputContentType : std::uint8_t { Standard, Integer, Decimal, Alphanumeric };

class InputField final : public Selectable {
public:
    const std::string& Value() const { return value_; }
    // Replaces the text (filtered and limited like typing); the caret goes to its end.
    void SetValue(std::string value, bool notify = false);
    // Most code points kept; 0: no limit.
    void SetCharacterLimit(int limit) { limit_ = limit; }
    void SetContentType(InputContentType type) { type_ = type; }
    void SetMultiLine(bool multiLine) { multiLine_ = multiLine; }

    void SetTextComponent(Text* text) { text_ = WeakRef<Text>(text); }
    void SetPlaceholder(Text* placeholder) { placeholder_ = WeakRef<Text>(placeholder); }
    void SetCaret(Image* caret) { caret_ = WeakRef<Image>(caret); }

    bool IsFocused() const { return focused_; }
    void Focus();
    // Ends editing (OnEndEdit) and gives up the selection.
    void EndEdit();
    // Byte offset of the caret in Value (always on a code point boundary).
    std::size_t CaretPosition() const { return caret_pos_; }
    // Inserts at the caret as if typed.
    void Insert(std::string_view text);

    Event<const std::string&>& OnValueChanged() { return onValueChanged_; }
    Event<const std::string&>& OnEndEdit() { return onEndEdit_; }

    std::uint32_t HandledEvents() const override {
        return PointerDown | PointerUp | PointerClick | Selection;
    }
    void OnSelect() override;
    void OnDeselect() override;
    // Return on a focused field that is not being edited starts editing; Escape ends it.
    void OnSubmit() override { Focus(); }
    bool OnCancel() override;
    bool ShowsFocus() const override { return focused_ || HasVisibleFocus(); }

protected:
    void Start() override { Show(); }
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    std::string Filter(std::string_view text) const;
    void Changed();
    void Show();
    void ShowCaret();

    std::string value_;
    WeakRef<Text> text_, placeholder_;
    WeakRef<Image> caret_;
    Event<const std::string&> onValueChanged_, onEndEdit_;
    std::size_t caret_pos_ = 0;
    std::size_t caretPlacedAt_ = std::string::npos;  // where the caret was last measured
    std::uint32_t caretTextVersion_ = 0;
    float blink_ = 0;
    int limit_ = 0;
    InputContentType type_ = InputContentType::Standard;
    bool multiLine_ = false;
    bool focused_ = false;
};

}  // namespace TOVAMI::Engine::UI
