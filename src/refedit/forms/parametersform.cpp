#include "refedit/forms/parametersform.h"

#include <algorithm>
#include <vector>

#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "domain/settings/parameters.h"
#include "domain/settings/paramexceptions.h"
#include "inspector/base/propedit.h"
#include "refedit/forms/refforms.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/refeditform.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

// The value names whose rows follow the parameter's type.
constexpr const char* kTypedValueNames[] = {"BoolValue", "ShortValue", "StringValue", "TimeValue", "RefValue"};
constexpr const char* kHelpedNames[] = {"BoolValue",   "TimeValue", "RefValue",  "ShortValue",
                                        "StringValue", "Comment",   "AltComment"};

template <size_t N>
bool AmongNames(const std::string& name, const char* const (&names)[N]) {
  return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return SameText(name, n); });
}

template <class T>
T* ParamAs(TReferentItem* item) {
  return ObjectAs<T>(static_cast<TObject*>(item));
}

bool HasChildNodes(TReferentItem* item) {
  auto* node = dynamic_cast<IClassifierItem*>(static_cast<TObject*>(item));
  return node != nullptr && node->GetChildCountIntf() > 0;
}

// Groups with children first, then by text without case; nodes without an
// item by their item reference (none first).
bool NodeBefore(const TvqClassTree::TNode& a, const TvqClassTree::TNode& b) {
  if (a.Item == nullptr || b.Item == nullptr) return a.Item == nullptr && b.Item != nullptr;
  const bool ca = HasChildNodes(a.Item), cb = HasChildNodes(b.Item);
  if (ca != cb) return ca;
  return CompareText(a.Item->GetItemName(), b.Item->GetItemName()) < 0;
}

class TfmParameters : public TfmRefEdit {
 public:
  explicit TfmParameters(TUserDialogs& dialogs) : TfmRefEdit(dialogs) {}
  std::string FormClassName() const override { return "TfmParameters"; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kParameterHierarhiesRefNo, true, true));
    DeclareRowUsageForm(*this, "TfmParameters");
    // The value rows follow each parameter's type, not only its class.
    Inspector().AlwaysRebuildRows = true;
    Inspector().OnGetAuxHelp = [](TvqPropertyEditor* editor, std::string&, std::string& help) {
      ParameterRowHelp(editor, IsAltLanguageActive(), help);
    };
    // Parameters are groups in the tree, their exceptions its list.
    if (TvqClassTree* tree = Tree()) tree->Rule().TreeDepth = 3;
    TfmRefEdit::InitForm();
    if (TvqClassTree* tree = Tree()) {
      tree->SetShowRoot(false);
      tree->NodeOrder = &NodeBefore;
      tree->drawTreeItems();
    }
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Parameters";
    imageIndex = 11;
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmParameters, TRefEditRules> {
   public:
    using TFormRules<TfmParameters, TRefEditRules>::TFormRules;

    // The exceptions hang under the parameters, a level below the window's
    // classifier: their tab is added here.
    void AddTabs(std::vector<TvqTab>& tabs) override {
      TReferentCollection* exceptions = CollectionByRefNo(kParameterExceptionsRefNo);
      if (exceptions == nullptr ||
          std::any_of(tabs.begin(), tabs.end(), [&](const TvqTab& t) { return t.Collection == exceptions; }))
        return;
      TvqTab tab;
      tab.Owner = &form_;
      tab.Index = static_cast<int>(tabs.size());
      tab.Caption = GetClassCaptionPlural(TParameterException::StaticClass());
      tab.Collection = exceptions;
      tab.ItemClass = exceptions->GetItemClass();
      tab.AllowAdd = !form_.ReadOnly();
      tabs.push_back(tab);
    }
    // The parameters come with the system: only exceptions are made here.
    bool CollectionAllowAdd(TReferentCollection* collection, TClass cls) override {
      return IRefEditMakePolicy::CollectionAllowAdd(collection, cls) && cls != nullptr &&
             cls->InheritsFrom(TParameterException::StaticClass());
    }
    // An exception goes only onto a parameter of its own type.
    bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override {
      if (!IRefEditMakePolicy::AllowMoveItem(item, parent, flag, newParent)) return false;
      auto* exception = ParamAs<TParameterException>(item);
      if (exception == nullptr) return true;
      auto* target = ParamAs<TParameter>(newParent);
      return target != nullptr && target->FParType == exception->GetParType();
    }
    bool ShowProperty(const std::string& name) override {
      if (!AmongNames(name, kTypedValueNames)) return IRefEditInspectPolicy::ShowProperty(name);
      const TvqTab* tab = form_.TabSet().Current();
      TClass cls = tab != nullptr && !tab->Properties ? TvqTab::GetItemClass(tab) : nullptr;
      if (cls != nullptr && cls->InheritsFrom(TParameter::StaticClass())) return true;
      for (TReferentItem* group : form_.SelectedGroups()) {
        if (ParamAs<TParameterHierarhy>(group) != nullptr && cls == nullptr) return true;
        if (auto* p = ParamAs<TParameter>(group); p != nullptr && SameText(ParameterValueName(p->FParType), name))
          return true;
      }
      return false;
    }
    std::string GetItemCaption(TReferentItem* item, const std::string& inherited) override {
      std::string caption = inherited;
      auto* exception = ParamAs<TParameterException>(item);
      TParameter* parameter = exception != nullptr && form_.Rows().Overview() ? exception->GetParameter() : nullptr;
      if (parameter != nullptr) caption = Format("%s: %s", {parameter->GetItemName(), caption});
      return caption;
    }
  };

 private:
  TRules rules_{*this};
};

TfmRefEdit* MakeParameters(TUserDialogs& dialogs) { return new TfmParameters(dialogs); }

const TRefEditFormClassInfo kParameterForms[] = {
    {"TfmParameters", &MakeParameters},
};

}  // namespace

bool ParameterRowHelp(TvqPropertyEditor* editor, bool altLanguage, std::string& help) {
  if (editor == nullptr || editor->PropCount != 1) return false;
  const std::string name = editor->Name();
  if (!AmongNames(name, kHelpedNames)) return false;
  TObject* object = editor->GetComponent(0);
  auto* parameter = ObjectAs<TParameter>(object);
  if (parameter == nullptr)
    if (auto* exception = ObjectAs<TParameterException>(object)) parameter = exception->GetParameter();
  if (parameter == nullptr) return false;
  if (SameText(name, "Comment"))
    help = parameter->FComment;
  else if (SameText(name, "AltComment"))
    help = parameter->FAltComment;
  else
    help = altLanguage ? parameter->FAltComment : parameter->FComment;
  return true;
}

TRefEditFormClass FindParametersEditorForm(std::string_view name) {
  for (const TRefEditFormClassInfo& info : kParameterForms)
    if (info.Name == name) return &info;
  return nullptr;
}

}  // namespace vq
