// The fixed-point and domain scalar editors: money, rates, percents,
// weights and quantities held as whole numbers with fixed decimals; user
// characters; enumerations and sets shown by their registered captions;
// long strings, UTF-8 texts, whole-millisecond times, hexadecimal values,
// character sets and scripts. The registry binds them to the scalar types at
// start-up and domain editors derive from them.
#pragma once

#include <string>

#include "inspector/editors/stdeditors.h"
#include "rtl/stringlist.h"

namespace vq {

// An integer from a decimal or hexadecimal text: "1A", "0x1a", "$1A" and
// "1AH" are 26, "10H" is 16, "10" is ten, an empty text 0. Raises
// EConvertError for a text that is not a number.
std::int32_t HexOrDecStrToInt(const std::string& text);

// Sets the UTF-8 editor's font setting ("mode,font name" or a font name);
// an empty text means "MS Sans Serif".
void SetUTF8MemoFont(const std::string& setting);
const std::string& UTF8MemoFont();
// Opens the UTF-8 form through dialogs over a stored text, keeping a
// byte-order mark that the stored text had; false when the form was not accepted.
bool ShowUTF8StringForm(TUserDialogs& dialogs, const std::string& caption, std::string& text, int maxLength,
                        const std::string& font, bool readOnly);

// A fixed-point number in a 64-bit (or 32-bit) ordinal property.
class TFloatInInt64Property : public TvqOrdinalProperty {
  VQ_PROPERTY_EDITOR(TFloatInInt64Property, TvqOrdinalProperty);
  TTypeKind GetPropKind() override { return tkFloat; }
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
  virtual int Decimals() const { return 2; }
  virtual bool ShowsAbsolute() const { return false; }
  virtual bool Grouped() const { return false; }
  virtual bool ParsesAbsolute() const { return false; }
};

class TRateProperty : public TFloatInInt64Property {
  VQ_PROPERTY_EDITOR(TRateProperty, TFloatInInt64Property);
  int Decimals() const override { return 4; }
};
class TMoneyProperty : public TFloatInInt64Property {
  VQ_PROPERTY_EDITOR(TMoneyProperty, TFloatInInt64Property);
};
class TAbsMoneyProperty : public TMoneyProperty {
  VQ_PROPERTY_EDITOR(TAbsMoneyProperty, TMoneyProperty);
  bool ShowsAbsolute() const override { return true; }
  bool Grouped() const override { return true; }
  bool ParsesAbsolute() const override { return true; }
};
class TPercentProperty : public TFloatInInt64Property {
  VQ_PROPERTY_EDITOR(TPercentProperty, TFloatInInt64Property);
  bool ShowsAbsolute() const override { return true; }
  bool ParsesAbsolute() const override { return true; }
};
class TWeightProperty : public TFloatInInt64Property {
  VQ_PROPERTY_EDITOR(TWeightProperty, TFloatInInt64Property);
  int Decimals() const override { return 3; }
  bool ParsesAbsolute() const override { return true; }
};
class TQuantityProperty : public TFloatInInt64Property {
  VQ_PROPERTY_EDITOR(TQuantityProperty, TFloatInInt64Property);
  int Decimals() const override { return 3; }
  bool ParsesAbsolute() const override { return true; }
};

// A character shown as itself, set from the first upper-cased character.
class TUserCharProperty : public TvqCharProperty {
  VQ_PROPERTY_EDITOR(TUserCharProperty, TvqCharProperty);
  int GetEditLimit() override { return 1; }
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
};

// An enumeration shown by the captions of the enumeration registry.
class TUserEnumProperty : public TvqEnumProperty {
  VQ_PROPERTY_EDITOR(TUserEnumProperty, TvqEnumProperty);
  bool GetAttribute(int attribute) override;
  void GetEditorKey(std::string& key) override;
  void GetValueText(std::string& text) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;
  // Domain editors offer fewer values; the base hides hidden values only.
  virtual bool SuitableIndex(std::int64_t ordinal);
};

// A set shown by the captions of its elements.
class TUserSetProperty : public TvqSetProperty {
  VQ_PROPERTY_EDITOR(TUserSetProperty, TvqSetProperty);
  bool GetAttribute(int attribute) override;
  int GetEditLimit() override { return 10000; }
  void GetValueText(std::string& text) override;
  // An element is set when its caption stands as a whole entry of the list.
  void internalSetValue(const std::string& value) override;
  virtual void GetElementName(int element, std::string& name);
  virtual bool IsElementVisible(int element);

 protected:
  TvqPropertyEditor* NewElementEditor(TObject* owner, int element) override;
};

class TUserSetElementProperty : public TvqSetElementProperty {
  VQ_PROPERTY_EDITOR(TUserSetElementProperty, TvqSetElementProperty);
  TUserSetElementProperty(TObject* owner, int element, TUserSetProperty* parentSet, int count)
      : TvqSetElementProperty(owner, element, parentSet, count) {}
  bool GetAttribute(int attribute) override;
  void GetName(std::string& name) override;
};

// A short string (String100, String255) edited in the string list dialog.
class TLongStringProperty : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TLongStringProperty, TvqStringProperty);
  void ButtonClick(TEditInfo& info) override;
};

// UTF-8 text edited in its own form; a byte-order mark stays where it was.
class TPropEditUTF8StringMemo : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TPropEditUTF8StringMemo, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void ButtonClick(TEditInfo& info) override;
};

// Milliseconds since midnight; the cell is the integer time editor.
class TIntTimeProperty : public TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(TIntTimeProperty, TvqIntegerProperty);
};

class THexProperty : public TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(THexProperty, TvqIntegerProperty);
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
};

class TvqCharsetProperty : public TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(TvqCharsetProperty, TvqIntegerProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;
};

// A property holding a script (a string list); derived editors bring the dialog.
class TScriptProperty : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TScriptProperty, TvqPropertyEditor);
  bool GetAttribute(int attribute) override;
  bool AllEqual() override;
  void GetValueText(std::string& text) override;
  void ButtonClick(TEditInfo& info) override;

 protected:
  TStrings* ListAt(int index) const;
};

}  // namespace vq
