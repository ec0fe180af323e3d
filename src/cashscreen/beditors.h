// The owner-drawn editors of the cash screens: a label whose caption is the
// edited text, fed by the physical keyboard, on-screen keys (11031, 11046)
// and code. The numeric editor takes digits, one decimal separator and the
// copeck mode (whole minor units); the text editor adds free text and a
// caret of its own, blinking on the screen host's timers while it has the
// focus. Positions are characters of the UTF-8 text; while the keyboard's
// Vietnamese text processor exists, typing and deleting go through it, so
// Latin keys compose Vietnamese letters. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "cashscreen/bpanels.h"

namespace vq {

class TCustomNumEditor;

VQ_EVENT(TOnChangeText, void(TObject* Sender, std::string& NewText, bool& Allow));
VQ_EVENT(TOnEnterKey, void(TCustomNumEditor* Sender, bool& GoNextField));

class TCustomNumEditor : public TGCustomLabel {
  VQ_OBJECT(TCustomNumEditor, TGCustomLabel)

 public:
  explicit TCustomNumEditor(TComponent* owner = nullptr);

  const std::string& Text() const { return Caption(); }
  // Clears the edited and modified flags; the text goes through ChangeText.
  virtual void SetText(const std::string& text);
  void SetTextProp(const std::string& text) { SetText(text); }
  // ChangeText and a repaint when text differs from the caption.
  void UpdateText(const std::string& text);
  // Events, copeck conversion, the length limit, the test-mode log line.
  virtual void ChangeText(std::string text);
  virtual void DoShowList(bool second, bool& shown);
  virtual bool InsertChar(char32_t ch);
  virtual bool TextIsEmpty() const;
  bool IsEmpty() const override { return TextIsEmpty(); }

  std::int32_t MaxLength() const { return maxLength_; }
  void SetMaxLength(std::int32_t value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  bool EditFloat() const { return editFloat_; }
  void SetEditFloat(bool value);
  bool CopeckMode() const { return copeckMode_; }
  void SetCopeckMode(bool value);
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char value);
  bool ClearOnFirstChar() const { return clearOnFirstChar_; }
  void SetClearOnFirstChar(bool value) { clearOnFirstChar_ = value; }
  bool Edited() const { return edited_; }
  bool Modified() const { return modified_; }

  void GetDisplayText(std::string& text) const override;
  TScreenRect GetClientRect() const override;
  void DoMouseDown(std::int32_t x, std::int32_t y) override;
  bool HandleKey(std::int32_t& key, bool altHeld) override;

  TOnChangeText OnChange, OnChangeScript;
  TOnEnterKey OnEnterKey, OnEnterKeyScript;
  TNotifyEvent OnShowList, OnShowListScript, OnShowList2, OnShowList2Script;
  TNotifyEvent OnChanged, OnChangedScript;

 protected:
  void WndProc(TScreenMessage& message) override;
  // The caption, or empty for the first typed character under ClearOnFirstChar.
  std::string BaseText() const;
  // Whether a focus gain clears the edited flag.
  virtual bool ClearsEditedOnFocus() const { return true; }
  // The character the password masks every character of the text with, or 0.
  char MaskChar() const { return static_cast<unsigned char>(passwordChar_) > ' ' ? passwordChar_ : 0; }
  // The caption, every character masked when PasswordChar is above the space.
  std::string MaskedText() const;
  // Enter: moves the focus on unless an OnEnterKey handler keeps it.
  void EnterKey();

  bool edited_ = false;
  bool modified_ = false;

 private:
  std::int32_t savedBorderWidth_ = -1;
  std::int32_t maxLength_ = 0;
  bool editFloat_ = false;
  char passwordChar_ = 0;
  bool clearOnFirstChar_ = false;
  bool copeckMode_ = false;
  bool readOnly_ = false;
  bool inChange_ = false;
};

class TNumEditor : public TCustomNumEditor {
  VQ_OBJECT(TNumEditor, TCustomNumEditor)

 public:
  explicit TNumEditor(TComponent* owner = nullptr) : TCustomNumEditor(owner) {}
};

class TGEditor : public TCustomNumEditor {
  VQ_OBJECT(TGEditor, TCustomNumEditor)

 public:
  // The caret's blink: its timer on the host and the half period.
  static constexpr int kCaretTimer = 7;
  static constexpr int kCaretBlinkMs = 500;

  explicit TGEditor(TComponent* owner = nullptr);

  // 1-based character position; length + 1 stands after the text.
  std::int32_t CaretPos() const { return caretPos_; }
  void SetText(const std::string& text) override;
  bool InsertChar(char32_t ch) override;
  virtual bool EditKey(std::int32_t& key, bool altHeld);
  // Limits the caret to the text and repaints it.
  void UpdateCaret();
  // The caret's rectangle in own coordinates; empty without the focus.
  TScreenRect CaretRect() const;
  // Whether the caret is in the visible half of its blink.
  bool CaretShown() const { return caretShown_ && CaretRect().Width() > 0; }

  void DoMouseDown(std::int32_t x, std::int32_t y) override;
  void PaintContent() override;
  void Timer(int id) override;

 protected:
  void WndProc(TScreenMessage& message) override;
  bool ClearsEditedOnFocus() const override { return false; }
  // Places the caret without limiting it (editors that keep their own stops).
  void SetCaretPos(std::int32_t pos) { caretPos_ = pos; }

 private:
  bool HasFocus() const;
  // Shows the caret and starts its blink again (after a move or a key), or
  // stops the blink when on is false.
  void RestartBlink(bool on);
  // Starts a new syllable for the text processor at the caret.
  void ResetProcessor();
  // Puts the caret at pos, limited to the text, as a move of its own.
  void MoveCaret(std::int32_t pos);
  std::int32_t caretPos_ = 1;
  bool caretShown_ = false;
};

}  // namespace vq
