// The property editor base: a short-lived object bound to one published
// property of one or more inspected objects. It reads the value as text,
// writes a text back to every bound object, answers numbered attributes that
// tell the inspector how to show and edit the row, lists values for
// drop-downs and creates the editors of sub-properties. The object inspector
// and the object grid keep one editor per row.
//
// Editors, the hooks and the deferred-release queue belong to the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "rtl/forward.h"
#include "rtl/requiredhook.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

class IInterface;
class TUserDialogs;
class TvqPropertyEditor;
class Variant;

// Attribute numbers answered by GetAttribute.
enum TvqPropAttr : int {
  paValueList = 0,        // the editor offers a value list (drop-down)
  paSubProperties = 1,    // sub-property rows (GetProperties, then GetExtraProperties)
  paDialog = 2,           // an edit button opens a dialog (ButtonClick)
  paMultiSelect = 3,      // several objects at once; without it the row needs one object
  paAutoUpdate = 4,       // the grid commits the typed text at once
  paSortList = 5,         // the value list is sorted
  paReadOnly = 6,         // not typed in place (a dialog may still change it)
  paRevertable = 7,       // stepping through the value list by Edit is allowed
  paHidden = 8,           // the row is not shown
  paNotMovable = 9,       // the row is not dragged nor moved by a restored layout
  paValueMissing = 10,    // a required value is missing
  paOtherItemChild = 11,  // owned by an other-item editor: rebinding leaves it alone
  paVolatileSubProps = 12,
  paNotRecorded = 13,       // a change is not a modification of the items
  paActsWhenReadOnly = 14,  // the edit button works on a read-only row
  paNoRequiredCheck = 15,   // a missing required value is not refused
  paValueDrag = 16,         // the value may be dragged onto a row of the same settings
  paDestroying = 17,        // the attribute number sent with ChildNotify's message 1
  paRebuildSettings = 18,   // in-place settings rebuilt before each show
  paMultiChecked = 19,      // several checked values (check combo box)
};

// ChildNotify messages.
inline constexpr int cnAttributeQuery = 0;
inline constexpr int cnChildDestroyed = 1;

// An edit that ended without a change (a cancelled dialog, a refused
// confirmation). Silent; every caller of Edit, ButtonClick and SetValue
// treats it as an edit without effect.
class EPropertyUnchanged : public EAbort {
 public:
  explicit EPropertyUnchanged(bool restoreText = false) : EAbort("Property unchanged"), RestoreText(restoreText) {}
  const char* ClassName() const noexcept override { return "EPropertyUnchanged"; }
  bool RestoreText;
};
[[noreturn]] void RaisePropertyUnchanged();

// Conversion errors of the standard editors.
VQ_DECLARE_EXCEPTION(EvqPropertyError, Exception);
// A text that the mask editor's pattern does not match.
VQ_DECLARE_EXCEPTION(EvqMaskEditException, Exception);

// Receives one (text, object) value of a value list.
using TvqGetValueProc = std::function<void(const std::string& text, TObject* object)>;
// Receives an editor; the receiver owns it.
using TvqGetPropEditProc = std::function<void(TvqPropertyEditor* editor)>;

class TvqInspectorModel;

// The parameters of one edit action.
class TEditInfo {
 public:
  int ShiftState = 0;
  std::int32_t ButtonIndex = -1;
  TvqGetValueProc AddValue;
  std::string Caption;
  bool ReadOnly = false;
  // The inspector whose row's button was clicked; null elsewhere.
  TvqInspectorModel* Inspector = nullptr;
};
// Passes one value to info's AddValue; nothing when it is unassigned.
void CallGetValuesProc(const TEditInfo& info, const std::string& text, TObject* object);

// A list of objects it does not own.
class TvqComponentList {
 public:
  int Add(TObject* object);
  void Clear() { items_.clear(); }
  // The index of object, or -1.
  bool Find(const TObject* object, int& index) const;
  int GetCount() const { return static_cast<int>(items_.size()); }
  TObject* GetItem(int index) const { return items_.at(size_t(index)); }
  // Fewer than two objects, or all non-nil and of exactly the first's class.
  bool AllOfOneClass() const;
  const std::vector<TObject*>& Items() const { return items_; }

 private:
  std::vector<TObject*> items_;
};

// What the inspector data reports of one property for one object.
class TPropertyParameters {
 public:
  std::int64_t MaxValue = 0;
  std::int64_t MinValue = 0;
  std::string Message;  // a format over ItemText and MessageArg
  std::string MessageArg;
  std::string ItemText;
  std::uint8_t Flags = 0;  // ppfMinValue | ppfMaxValue | ppfConfirm
};
inline constexpr std::uint8_t ppfMinValue = 1;
inline constexpr std::uint8_t ppfMaxValue = 2;
inline constexpr std::uint8_t ppfConfirm = 4;

// The class record of an editor class: its name, its parent and its virtual
// constructor (owner, object count, parent editor).
struct TvqEditorClassRec {
  const char* Name;
  const TvqEditorClassRec* Parent;
  TvqPropertyEditor* (*Create)(TObject* owner, int count, TvqPropertyEditor* parent);
};
using TvqPropertyEditorClass = const TvqEditorClassRec*;
// Parent steps from cls up to ancestor (0 for cls itself), -1 when it is not one.
int ClassDistance(TvqPropertyEditorClass cls, TvqPropertyEditorClass ancestor);
inline bool EditorInheritsFrom(TvqPropertyEditorClass cls, TvqPropertyEditorClass ancestor) {
  return ClassDistance(cls, ancestor) >= 0;
}

// Gives an editor class its class record and virtual constructor; put it at
// the top of the class body (it leaves the body public).
#define VQ_PROPERTY_EDITOR_CLASS(Name, Parent)                                                \
 public:                                                                                      \
  static ::vq::TvqPropertyEditorClass StaticEditorClass() {                                   \
    static const ::vq::TvqEditorClassRec rec{                                                 \
        #Name, Parent::StaticEditorClass(),                                                   \
        [](::vq::TObject* o, int c, ::vq::TvqPropertyEditor* p) -> ::vq::TvqPropertyEditor* { \
          return new Name(o, c, p);                                                           \
        }};                                                                                   \
    return &rec;                                                                              \
  }                                                                                           \
  ::vq::TvqPropertyEditorClass EditorClass() const override { return StaticEditorClass(); }   \
  static_assert(true)
// The class record and the standard constructor (owner, count, parent).
#define VQ_PROPERTY_EDITOR(Name, Parent)                                                                   \
  VQ_PROPERTY_EDITOR_CLASS(Name, Parent);                                                                  \
  Name(::vq::TObject* owner, int count, ::vq::TvqPropertyEditor* parent) : Parent(owner, count, parent) {} \
  static_assert(true)

class TvqPropertyEditor {
 public:
  struct TEntry {
    TObject* Instance = nullptr;
    const TPropInfo* PropInfo = nullptr;
  };

  TvqPropertyEditor(TObject* owner, int count, TvqPropertyEditor* parent);
  virtual ~TvqPropertyEditor();
  TvqPropertyEditor(const TvqPropertyEditor&) = delete;
  TvqPropertyEditor& operator=(const TvqPropertyEditor&) = delete;

  static TvqPropertyEditorClass StaticEditorClass();
  virtual TvqPropertyEditorClass EditorClass() const { return StaticEditorClass(); }
  const char* EditorClassName() const { return EditorClass()->Name; }

  // --- the overridable operations
  virtual void internalSetValue(const std::string& value) {}
  virtual void GetValueText(std::string& text);
  virtual void FillValueList(TEditInfo& info) {}
  virtual void ButtonClick(TEditInfo& info);
  virtual bool HasAttribute(int attribute);
  virtual bool CanListValues(int kind) { return true; }
  virtual bool ChildNotify(int message, TvqPropertyEditor* child, bool answer, int attribute) { return answer; }
  virtual void SetPropCount(int count);
  virtual void SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo);
  virtual bool AllowEmptyValue();
  virtual bool AllowRowMove();
  virtual bool IsOtherItemChild();
  virtual bool HasVolatileSubProperties() { return false; }
  virtual void AddAffectedObjects(std::vector<TObject*>& objects) {}
  virtual void GetEditorKey(std::string& key) { key.clear(); }
  virtual bool AllEqual() { return PropCount == 1; }
  virtual void Edit(bool readOnly);
  virtual bool GetAttribute(int attribute);
  virtual int GetEditLimit() { return 255; }
  virtual void GetName(std::string& name);
  virtual void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) {}
  virtual void GetExtraProperties(TObject* owner, const TvqGetPropEditProc& proc) {}
  virtual const TTypeInfo* GetPropType();
  virtual TTypeKind GetPropKind();
  virtual void GetValue(std::string& value) { GetValueText(value); }
  virtual void GetCurrentEntry(const TvqGetValueProc& proc);
  virtual bool IsDefaultValue();
  virtual bool IsValueEmpty();
  virtual bool ValueAvailable() { return true; }
  virtual void GetVarValue(Variant& value);
  virtual void SetVarValue(const Variant& value);
  virtual void SiblingChanged(TvqPropertyEditor* editor) {}
  virtual void GetValues(const TvqGetValueProc& proc);
  virtual void GetEditParams(std::vector<std::pair<std::string, std::string>>& params) {}
  virtual TvqPropertyEditorClass GetMapClass() { return EditorClass(); }

  // --- plain operations
  std::string Value() {
    std::string v;
    GetValue(v);
    return v;
  }
  std::string Name() {
    std::string n;
    GetName(n);
    return n;
  }
  // ShowPropertyMessages before, internalSetValue, ShowPropertyMessages after.
  void SetValue(const std::string& value);
  TObject* GetComponent(int index) const;
  const TPropInfo* GetPropInfo() const { return entries_[0].PropInfo; }
  const TPropInfo* GetPropInfoAt(int index) const { return entries_.at(size_t(index)).PropInfo; }
  std::int64_t GetOrdValue() const { return GetOrdValueAt(0); }
  std::int64_t GetOrdValueAt(int index) const;
  std::int64_t GetInt64Value() const { return GetInt64ValueAt(0); }
  std::int64_t GetInt64ValueAt(int index) const;
  double GetFloatValue() const { return GetFloatValueAt(0); }
  double GetFloatValueAt(int index) const;
  std::string GetStrValue() const { return GetStrValueAt(0); }
  std::string GetStrValueAt(int index) const;
  // Write to every entry in entry order; an exception leaves earlier entries changed.
  void SetOrdValue(std::int64_t value);
  void SetInt64Value(std::int64_t value);
  void SetFloatValue(double value);
  void SetStrValue(const std::string& value);
  TObject* GetOwner() const { return Owner; }
  // The dialogs the editor asks and tells through: those its host handed it,
  // a sub-editor's those of its parent when made. Until a host hands some,
  // nobody attends: questions are answered no, dialogs cancelled.
  TUserDialogs& Dialogs() const { return *dialogs_; }
  // Hands dialogs to the editor and to its live sub-editors.
  void SetDialogs(TUserDialogs& dialogs);
  void InvalidateValueList() { flags_ |= 1; }
  bool CanCycleValues() { return GetAttribute(paRevertable) && GetAttribute(paValueList); }
  // Appends every bound instance; with an expected class each must be one
  // (EAssertionFailed otherwise).
  void fillEditItemsList(std::vector<TObject*>& list, TClass expected);
  // The number of parents above this editor.
  int Depth() const;
  // Asks the inspector data's property parameters for each class of the bound objects
  // and shows the resulting message: a confirmation before the change (No
  // raises EPropertyUnchanged), an information box after it.
  void ShowPropertyMessages(bool before);

  int PropCount = 0;
  TObject* Owner = nullptr;
  // Set at construction; cleared when the parent goes first.
  TvqPropertyEditor* Parent = nullptr;
  bool Required = false;
  bool CharsetKnown = false;
  std::uint8_t Charset = 0;
  void SetCachedCharset(std::uint8_t charset) {
    Charset = charset;
    CharsetKnown = true;
  }

 protected:
  const TEntry& Entry(int index) const { return entries_.at(size_t(index)); }

 private:
  std::vector<TEntry> entries_;
  std::vector<IInterface*> interfaces_;
  // The live editors made with this one as their parent.
  std::vector<TvqPropertyEditor*> children_;
  std::vector<std::pair<std::string, TObject*>> valueList_;
  TUserDialogs* dialogs_;
  bool valueListMade_ = false;
  std::uint8_t flags_ = 1;
};

// --- hooks installed by the program at start-up
// Whether a required value may be empty for this editor (default: yes).
inline Hook<bool(TvqPropertyEditor* editor)> AllowEmptyValueHook{[](TvqPropertyEditor*) { return true; }};
// Whether the editor's row may be moved (default: yes).
inline Hook<bool(TvqPropertyEditor* editor)> AllowRowMoveHook{[](TvqPropertyEditor*) { return true; }};
// The shell answers both from the item rules and class infos; required.
inline const TRequiredHook kAllowEmptyValueRequired{"AllowEmptyValueHook", AllowEmptyValueHook};
inline const TRequiredHook kAllowRowMoveRequired{"AllowRowMoveHook", AllowRowMoveHook};

// The parameters of a property of one object from the class infos' property
// restrictions; what the reference data's inspector data answers
// (inspectordata.h), through which the editors ask.
void GetClassInfoPropertyParameters(const std::string& propName, TObject* object, TPropertyParameters& params);

// --- deferred release: frees queued editors deepest first.
void QueueEditorRelease(TvqPropertyEditor* editor);
void ReleaseQueuedEditors();

// --- rebinding
// Binds the editor to new objects (unless it has attribute 11), keeping its
// property; a sub-editor of a class property resolves each object through
// its parent.
void SetPropertyEditorObjects(TvqPropertyEditor* editor, const std::vector<TObject*>& objects);
void SetPropertyEditorComponents(TvqPropertyEditor* editor, const TvqComponentList& list);
TObject* ResolveSubObject(TvqPropertyEditor* editor, TObject* object);
void DetachPropertyEditor(TvqPropertyEditor* editor);

}  // namespace vq
