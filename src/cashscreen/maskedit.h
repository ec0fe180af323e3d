// Formatted input on the cash screens: the mask editor, whose caption is
// shaped by an edit mask (fixed characters stay, free positions are filled,
// the text may be checked as the focus leaves), and the date-time editor,
// whose mask comes from the locale's short formats, with AM/PM switched by
// the decimal-separator key. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cashscreen/beditors.h"
#include "cashscreen/keyboards.h"
#include "rtl/datetime.h"

namespace vq {

VQ_ENUM(TDateTimeKind, dtkTime, dtkDate, dtkDateTime);

// The class of one mask character.
enum class TMaskCharClass { None, Literal, FieldSeparator, Field, Directive, Required, Optional, LocaleLiteral };

class TGMaskEditor : public TGEditor {
  VQ_OBJECT(TGMaskEditor, TGEditor)

 public:
  explicit TGMaskEditor(TComponent* owner = nullptr);

  const std::string& EditMask() const { return editMask_; }
  // A different mask resets the blank to "_" and literal saving to on, reads
  // the mask's fields and clears the editor to the new template.
  void SetEditMask(const std::string& value);
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool value) { autoCheck_ = value; }
  // The caption without a mask; with one, the positions' characters (a blank
  // as a space) and, when literals are saved, the literals; without saved
  // literals the spaces at the end (at the start under "!") are trimmed.
  std::string MaskText() const;
  // Empty clears; with a mask every character is typed in turn.
  void SetMaskText(const std::string& value);
  const std::string& Template() const { return template_; }
  char BlankChar() const { return blank_; }
  bool SaveLiterals() const { return saveLiterals_; }

  // Caption := template; the caret at the start (at the first stop with the focus).
  void ClearToTemplate();
  bool TextIsEmpty() const override;
  // The class of the mask character at offset (0-based).
  TMaskCharClass CharClass(int offset) const;
  // The mask offset shown at caption position pos (1-based), -1 past the shown ones.
  int MaskOffset(int pos) const;
  // Whether ch may stand at the caret; literal is set when it matches a literal there.
  bool FitsMask(char32_t ch, bool& literal) const;
  // Every position holds what its mask character needs (an empty editor is valid).
  bool IsValidText() const;
  // Raises "Incorrect input value: "%s"." (translated) for an invalid text,
  // keeping the focus on the editor.
  void CheckInput();

  bool InsertChar(char32_t ch) override;
  bool EditKey(std::int32_t& key, bool altHeld) override;

 protected:
  void WndProc(TScreenMessage& message) override;
  // Moves the caret to the next stop back or forward.
  void MoveCursor(bool forward, bool anyPosition = false);
  // Restores the caption character at pos from the template.
  void RestoreFromTemplate(int pos);
  bool HasMask() const { return !editMask_.empty(); }

 private:
  void Parse();
  bool IsPosition(int pos) const;
  // Upper (1), lower (-1) or no (0) case in force at offset.
  int CaseAt(int offset) const;

  std::string editMask_;
  bool autoCheck_ = false;
  std::string template_;
  char blank_ = '_';
  bool saveLiterals_ = true;
  bool hasBang_ = false;
  char nextLiteral_ = 0;
  std::vector<TMaskCharClass> classes_;
  std::vector<int> shown_;  // mask offsets of the shown characters
};

class TGDateTimeEditor : public TGMaskEditor {
  VQ_OBJECT(TGDateTimeEditor, TGMaskEditor)

 public:
  explicit TGDateTimeEditor(TComponent* owner = nullptr);
  TDateTimeKind Kind() const { return kind_; }
  // Sets the mask from the kind's short format.
  void SetKind(TDateTimeKind value);
  // 0 when empty; otherwise the caption read by the locale's parser (EConvertError when it cannot).
  TDateTime GetDateTime() const;
  // 0 clears; otherwise the mask and text of the value in the kind's format.
  void SetDateTime(TDateTime value);
  // The decimal separator swaps AM and PM of a 12-hour mask.
  bool InsertChar(char32_t ch) override;

 protected:
  void WndProc(TScreenMessage& message) override;

 private:
  std::string KindFormat() const;
  bool HasAmPm() const;
  TDateTimeKind kind_ = dtkTime;
  std::string keyCaption_;
};

// The mask of a date-time format: names and numbers become digit positions,
// "AMPM" becomes the literal AM or PM of value (of the time now for 0).
std::string MaskFromFormat(const std::string& format, TDateTime value);
// The value in format with two-digit days, months and hours and no names.
std::string ValueTextFromFormat(const std::string& format, TDateTime value);

// Registers the editors for streaming (part of RegisterCashScreenClasses).
void RegisterMaskEditorClasses();

}  // namespace vq
