// Small domain editors with a fixed list or range: a region's offset from
// UTC as "UTC+hh:mm" text, one device type out of a set, the HTTP and FTP
// port ranges, and the two fixed enumeration lists of texts and numbers.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "inspector/editors/stdeditors.h"

namespace vq {

// The 34 offsets offered, from "UTC-12:00" to "UTC+13:00".
const std::vector<std::string>& UTCOffsetTexts();
// The offset in days of a text: "UTC", a sign and hh:mm anywhere in it
// (any case), negative when the fourth character is "-"; 0 without a match.
double ParseUTCOffset(std::string_view text);
// "UTC" for no hours and minutes, else "UTC+hh:mm" or "UTC-hh:mm".
std::string UTCOffsetText(double days);

class TPropEditUTCOffsets : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TPropEditUTCOffsets, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  bool AllEqual() override;
  void GetValueText(std::string& text) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;
};

// One device type chosen from a set value; a set of several types reads
// "[multitype]" and stays as it is.
class TDeviceTypesEditor : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TDeviceTypesEditor, TvqStringProperty);
  bool HasAttribute(int attribute) override;
  bool GetAttribute(int attribute) override { return TvqPropertyEditor::GetAttribute(attribute); }
  bool AllEqual() override;
  void GetValueText(std::string& text) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;
  // Only the printer types (printer, card validator, pager, customer display).
  virtual bool PrinterTypesOnly() const { return false; }
};

class TPrinterPurposeDeviceTypesEditor : public TDeviceTypesEditor {
  VQ_PROPERTY_EDITOR(TPrinterPurposeDeviceTypesEditor, TDeviceTypesEditor);
  bool PrinterTypesOnly() const override { return true; }
};

class TPropEditHTTPPort : public TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(TPropEditHTTPPort, TvqIntegerProperty);
  void GetRange(std::int64_t& min, std::int64_t& max) override;
};

class TPropEditFTPPort : public TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(TPropEditFTPPort, TvqIntegerProperty);
  void GetRange(std::int64_t& min, std::int64_t& max) override;
};

// Texts "0", "2", "3", "4" captioned "Red", "Green", "Blue", "Orange".
class TPropEditStringsEnumList : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TPropEditStringsEnumList, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  void GetValues(const TvqGetValueProc& proc) override;
  // value -> caption in list order.
  virtual std::vector<std::pair<std::string, std::string>> Entries();
};

// A collection chosen by its fixed number: every registered collection whose
// class info has a plural name, listed as number and translated name; the
// value text is the number.
class TRefColIDProperty : public TPropEditStringsEnumList {
  VQ_PROPERTY_EDITOR(TRefColIDProperty, TPropEditStringsEnumList);
  void GetValueText(std::string& text) override;
  // A text that is not a number raises.
  void internalSetValue(const std::string& value) override;
  std::vector<std::pair<std::string, std::string>> Entries() override;
};

// The value kinds of user-defined property types: 0 and 2 to 9.
class TPropEditIntegersEnumList : public TvqOrdinalProperty {
  VQ_PROPERTY_EDITOR(TPropEditIntegersEnumList, TvqOrdinalProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;
  static std::vector<std::pair<int, std::string>> Entries();
};

// A colour number that names a colour mapping: FF000000 OR the mapping's
// ident, valid while collection 134 holds that mapping.
inline constexpr std::uint32_t kColourMappingBits = 0xFF000000u;
bool ColourMappingExists(std::int64_t colour);
// "mapping:child" and the colour number of every child mapping, in order.
std::vector<std::pair<std::string, std::int64_t>> ColourMappingEntries();

// The colour editor's text of the no-colour value (1FFFFFFF hex): the
// translated "Empty Color", as the colour combo box lists it first.
inline constexpr std::int32_t kEmptyColour = 0x1FFFFFFF;
std::string EmptyColourText();

// A colour row that shows the no-colour value by that text instead of its
// number; its list offers the text first, and the text (translated or not)
// stands for the value again.
class TNamedColourProperty : public TvqColorProperty {
  VQ_PROPERTY_EDITOR(TNamedColourProperty, TvqColorProperty);
  void GetValueText(std::string& text) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;
};

// A colour whose list also offers the colour mappings.
class TColourWithMappingsProperty : public TNamedColourProperty {
  VQ_PROPERTY_EDITOR(TColourWithMappingsProperty, TNamedColourProperty);
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;
};

// Makes the colour type of a layer above the inspector (the cash-screen
// components' colour) a TNamedColourProperty row, once per type.
void RegisterNamedColourType(const TTypeInfo* colourType);

void RegisterFixedListEditors();

}  // namespace vq
