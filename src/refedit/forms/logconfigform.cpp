#include "refedit/forms/logconfigform.h"

#include <algorithm>
#include <vector>

#include "domain/meta/classinfos.h"
#include "inspector/domainrows/smalldomain.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/refeditform.h"
#include "refs/items/classprops.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

bool ListHolds(const TStringList& list, const std::string& name) {
  for (int i = 0; i < list.Count(); ++i)
    if (SameText(list[i], name)) return true;
  return false;
}

TClassInfoItem* InfoOf(TObject* object) { return ObjectAs<TClassInfoItem>(object); }

}  // namespace

bool TLogPropEdit::HasAttribute(int attribute) { return attribute == paMultiSelect || attribute == paRevertable; }

void TLogPropEdit::GetValueText(std::string& text) {
  TClassInfoItem* info = PropCount > 0 ? InfoOf(GetComponent(0)) : nullptr;
  if (info == nullptr) AssertFailed("Assertion failure", "LogConfig", 60);
  text = info->IsPropertyLogged(PropName) ? "True" : "False";
}

void TLogPropEdit::internalSetValue(const std::string& value) {
  for (int i = 0; i < PropCount; ++i)
    if (TClassInfoItem* info = InfoOf(GetComponent(i))) info->SetPropertyLogged(PropName, value == "True");
}

TLogPropEdit* MakeLogPropEdit(TClassInfoItem* info, const std::string& name) {
  auto* editor = new TLogPropEdit(nullptr, 1, nullptr);
  // Bound to a real property of the class info, so the row has one.
  editor->SetPropEntry(0, info, info->ClassType()->FindProperty("ciNameOfClass"));
  editor->PropName = name;
  return editor;
}

namespace {

// The one class info inspected; null otherwise.
TClassInfoItem* SingleInfo(TvqInspectorModel& inspector) {
  const auto& objects = inspector.InspectedObjects().Items();
  return objects.size() == 1 ? InfoOf(objects[0]) : nullptr;
}

class TfmLogConfig : public TfmRefEdit {
 public:
  explicit TfmLogConfig(TUserDialogs& dialogs) : TfmRefEdit(dialogs) {}
  std::string FormClassName() const override { return "TfmLogConfig"; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kClassInfoGroupsRefNo, true, true));
    SetFlatTree(true);
    Rows().SetMultiSelect(false);
    Inspector().OnFillClassesList = [](const TvqComponentList& objects, std::vector<TClass>& classes) {
      classes.clear();
      for (TObject* object : objects.Items()) {
        TClassInfoItem* info = InfoOf(object);
        TClass cls = info != nullptr ? ClassInfoItemClass(info) : object->ClassType();
        if (cls != nullptr) classes.push_back(cls);
      }
    };
    Inspector().OnUserProperties = [this](const TvqComponentList&, TTypeKinds, const TvqGetPropEditProc& proc) {
      AddLogRows(proc);
    };
    TfmRefEdit::InitForm();
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Log Configuration";
    imageIndex = 46;
  }

 private:
  void AddLogRows(const TvqGetPropEditProc& proc) {
    TClassInfoItem* info = SingleInfo(Inspector());
    if (info == nullptr) return;
    TReferentCollection* collection = CollectionByRefNo(info->GetRefNo());
    TClass cls = collection != nullptr ? collection->GetItemClass() : nullptr;
    if (cls == nullptr) return;
    TPropInfoList props;
    GetClassPropList(cls, props, false);
    const TStringList& hidden = info->GetPropList(ciplHidden);
    const TStringList& always = info->GetPropList(ciplCompLog);
    for (const TPropInfo* prop : props) {
      if (ListHolds(hidden, prop->Name) && !ListHolds(always, prop->Name)) continue;
      proc(MakeLogPropEdit(info, prop->Name));
    }
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmLogConfig, TRefEditRules> {
   public:
    using TFormRules<TfmLogConfig, TRefEditRules>::TFormRules;

    // Class infos of known classes whose aliases are edited; the rest as they are.
    bool TabShowItem(TReferentItem* rowItem, const TvqTab& tab) override {
      TClassInfoItem* info = InfoOf(rowItem);
      return info == nullptr || (ClassInfoItemClass(info) != nullptr && info->FOptions.Contains(cifEditAliases));
    }
    bool AllowedViewMode(TvqViewMode mode) override { return mode != vmTable; }
    bool CollectionAllowAdd(TReferentCollection*, TClass) override { return false; }
    // The record's own fields never show: only its log rows.
    void AddHiddenProps(int kind, const std::vector<TClass>& classes, std::vector<std::string>& names) override {
      TPropInfoList props;
      GetClassPropList(TClassInfoItem::StaticClass(), props, false);
      for (const TPropInfo* prop : props) names.push_back(prop->Name);
    }
    // What is always logged stays so.
    bool AllowEditProperty(const std::string& name) override {
      if (!IRefEditInspectPolicy::AllowEditProperty(name)) return false;
      TClassInfoItem* info = SingleInfo(form_.Inspector());
      return info == nullptr || !ListHolds(info->GetPropList(ciplCompLog), name);
    }
  };

 private:
  TRules rules_{*this};
};

// The class infos, found by caption, ident or alternative name only.
class TfmClassInfos : public TfmRefEdit {
 public:
  using TfmRefEdit::TfmRefEdit;
  std::string FormClassName() const override { return "TfmClassInfos"; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kClassInfoGroupsRefNo, true, true));
    Rows().Find().SetFields({"ItemIdent", "AltName"});
    TfmRefEdit::InitForm();
  }
};

TfmRefEdit* MakeLogConfig(TUserDialogs& dialogs) { return new TfmLogConfig(dialogs); }
TfmRefEdit* MakeClassInfos(TUserDialogs& dialogs) { return new TfmClassInfos(dialogs); }

const TRefEditFormClassInfo kLogForms[] = {
    {"TfmLogConfig", &MakeLogConfig},
    {"TfmClassInfos", &MakeClassInfos},
};

}  // namespace

TRefEditFormClass FindLogConfigEditorForm(std::string_view name) {
  for (const TRefEditFormClassInfo& info : kLogForms)
    if (info.Name == name) return &info;
  return nullptr;
}

}  // namespace vq
