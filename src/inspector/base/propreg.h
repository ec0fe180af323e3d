// The property editor registry: which editor class edits a property of an
// object, which in-place editor settings an editor's cells get, and the
// enumeration of the editors shared by a selection of objects. Every unit
// that brings editors registers them at start-up; lookups scan newest first
// and their answers are cached per (type record, class, name).
//
// Registration at start-up, lookups on the GUI thread; nothing is locked.
#pragma once

#include <string_view>

#include "inspector/base/propedit.h"

namespace vq {

// The kinds of in-place editor the inspector's cells offer.
enum class TvqEditKind : std::uint8_t {
  Text,
  Button,
  Combo,
  CheckCombo,
  MRU,
  Spin,
  Float,
  Date,
  Time,
  DateTime,
  IntTime,
  Colour,
  Memo,
  Mask,
  Currency,
  CheckBox,
  MultiStringsSelect,
};

// An in-place editor settings class: a named descriptor of the cell editor.
struct TvqEditPropertiesRec {
  const char* Name;
  TvqEditKind Kind;
  // A regular expression a typed text must match, or null.
  const char* Mask = nullptr;
};
using TvqEditPropertiesClass = const TvqEditPropertiesRec*;

// The settings classes the editors of this library map to.
TvqEditPropertiesClass TvqTextEditProperties();
TvqEditPropertiesClass TvqButtonEditProperties();
TvqEditPropertiesClass TvqComboBoxProperties();
TvqEditPropertiesClass TvqCheckComboBoxProperties();
TvqEditPropertiesClass TvqMRUEditProperties();
TvqEditPropertiesClass TvqSpinEditProperties();
TvqEditPropertiesClass TvqFloatEditProperties();
TvqEditPropertiesClass TvqDateEditProperties();
TvqEditPropertiesClass TvqTimeEditProperties();
TvqEditPropertiesClass tvqDateTimeEditProperties();
TvqEditPropertiesClass TvqIntTimeEditProperties();
TvqEditPropertiesClass TvqColorComboBoxProperties();
TvqEditPropertiesClass TvqBlobEditProperties();
TvqEditPropertiesClass TvqMaskEditProperties();
TvqEditPropertiesClass TvqSysMoneyProperties();
TvqEditPropertiesClass TvqCheckBoxProperties();
// Hexadecimal integers typed as "$" and hex digits.
TvqEditPropertiesClass TvqHexEditProperties();
// Whether a typed text passes the settings' mask (always without one).
bool MaskAccepts(TvqEditPropertiesClass settings, const std::string& text);
// The most characters a cell editor of settings takes for editor: its edit
// limit, except that a spin cell of an integer editor takes what any number
// of its size needs (10 for a limit of 31, 19 for 63); 0: no limit.
int InPlaceMaxLength(TvqPropertyEditor* editor, TvqEditPropertiesClass settings);
TvqEditPropertiesClass TvqMultiStringsSelectProperties();

// A finder asked before the class records: an editor class or null.
using TvqPropertyMapperFunc = TvqPropertyEditorClass (*)(TObject* object, const TPropInfo* propInfo);

// The name counts only together with a component class.
void RegisterPropertyEditor(const TTypeInfo* propertyType, TClass componentClass, std::string_view propertyName,
                            TvqPropertyEditorClass editorClass);
void RegisterPropertyMapper(TvqPropertyMapperFunc mapper);
void RegisterEditPropertiesMapper(TvqPropertyEditorClass editorClass, TvqEditPropertiesClass propertiesClass);

// The editor class of a property of an object: finders newest first, then
// the most specific class record (a component class beats none, then a name
// beats none, else the newer wins), then the default of the type kind
// (null: no editor and no row).
TvqPropertyEditorClass GetPropertyEditorClass(const TPropInfo* propInfo, TObject* object);
// The settings class of an editor: the nearest mapped ancestor of its map
// class (useMapClass) or its own class, else chosen by its attributes.
TvqEditPropertiesClass GetEditPropertiesClass(TvqPropertyEditor* editor, bool useMapClass);

// The published properties of an object's class whose kind is in kinds,
// sorted by name, then, with itemBound and for a reference item, its
// item-bound properties (one per linked item, such as its price per price
// type, filtered as its class filters them), then its custom properties.
void GetObjectPropInfoList(TObject* object, TTypeKinds kinds, std::vector<const TPropInfo*>& list,
                           bool itemBound = false);

// One editor per property shared by all objects and editable for all of them
// at once, handed to proc (which owns it). The inspector's rows and the
// grid's columns take the item-bound properties as well; sub-rows do not.
void GetFilteredComponentProperties(TObject* owner, TvqPropertyEditor* parent, const TvqComponentList& objects,
                                    const std::function<bool(const TPropInfo*)>& filter, const TvqGetPropEditProc& proc,
                                    TTypeKinds kinds, bool itemBound = false);
void GetComponentProperties(TObject* owner, TvqPropertyEditor* parent, const TvqComponentList& objects,
                            const TvqGetPropEditProc& proc, TTypeKinds kinds);

// Item-bound property names: a name, "^" and an item ident.
bool HasLinkSeparator(std::string_view text);
bool IsLinkPropertyEditor(TvqPropertyEditor* editor);

// Registers the standard and scalar editors (idempotent); the program's
// start-up routine calls it.
void RegisterStandardPropertyEditors();

}  // namespace vq
