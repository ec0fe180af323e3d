#include "refedit/forms/printforms.h"

#include <algorithm>
#include <vector>

#include "core/text/localize.h"
#include "domain/menu/menuitems.h"
#include "domain/meta/ruleidents.h"
#include "domain/olap/olapitems.h"
#include "domain/periphery/receipts.h"
#include "domain/staff/access.h"
#include "refedit/forms/refforms.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refedittypes.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/object.h"

namespace vq {
namespace {

// Documents whose layouts never go on a printing scheme.
constexpr int32_t kNoSchemeDocuments[] = {3, 14};
// The preset protection bits that keep a document's cubes as they are.
constexpr uint8_t kCubeProtectionMask = 0xF3;

template <class T>
T* PrintItemAs(TReferentItem* item) {
  return ObjectAs<T>(static_cast<TObject*>(item));
}

bool IsRoot(TReferentItem* item) { return item == nullptr || item->GetIdent() == 0; }

TReferentItem* FirstGroup(const std::vector<TReferentItem*>& groups) { return groups.empty() ? nullptr : groups[0]; }

class TfmDocuments : public TfmRefEdit {
 public:
  using TfmRefEdit::TfmRefEdit;
  std::string FormClassName() const override { return "TfmDocuments"; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kDocumentsRefNo, true, true));
    if (TvqClassTree* tree = Tree())
      // Loaded layouts are plain TMaket items until their flags say which kind.
      tree->Rule().ItemClasses = {TMaket::StaticClass(),       TMaketText::StaticClass(),
                                  TMaketGraph::StaticClass(),  TVQ7Document::StaticClass(),
                                  Tvq7OlapCube::StaticClass(), Tvq7CashReportDetail::StaticClass()};
    TfmRefEdit::InitForm();
    if (TvqClassTree* tree = Tree()) {
      tree->SetShowRoot(false);
      tree->drawTreeItems();
    }
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Documents and Layouts";
    imageIndex = 41;
  }
  bool CubeOffered(TReferentItem* cube) {
    if (!IsItemAccessible(cube)) return false;
    const std::vector<TReferentItem*>& groups = SelectedGroups();
    if (groups.size() != 1) return true;
    auto* document = PrintItemAs<TVQ7Document>(groups[0]);
    return document == nullptr || document->FOvalisPreset != pmOvalis;
  }
  // A new document is the user's own and takes no documents under it.
  TReferentItem* CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner, TReferentItem* source,
                               int32_t key) override {
    TReferentItem* item = TfmRefEdit::CreateNewItem(collection, cls, owner, source, key);
    if (auto* document = PrintItemAs<TVQ7Document>(item)) {
      document->FOvalisPreset = pmNone;
      document->FFlags.Include(dfDenyDocuments);
    }
    return item;
  }
  // A new layout (not a copy) starts at the newest version of its siblings.
  void LinkNewItem(TReferentItem* owner, TReferentItem* item) override {
    TfmRefEdit::LinkNewItem(owner, item);
    auto* layout = PrintItemAs<TMaket>(item);
    if (layout == nullptr || !layout->HasFlag(TReferentItem::rfNew) || layout->GetSourceIdent() != 0) return;
    layout->FMakVersion = std::max(layout->FMakVersion, LargestActiveLayoutVersion(owner));
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmDocuments, TRefEditRules> {
   public:
    using TFormRules<TfmDocuments, TRefEditRules>::TFormRules;

    // A report document's cubes are listed through their details.
    void SetupTab(TvqTab& tab) override {
      TReferentCollection* c = TvqTab::GetCollection(&tab);
      if (c == nullptr || c->GetRefID() != kCashReportDetailsRefNo) return;
      tab.SetLinkPropName("OlapCube");
      tab.ShowLinkTargets = true;
      tab.AddRefInfo(
          kOlapCubesRefNo, nullptr, [this](TReferentItem* cube) { return form_.CubeOffered(cube); }, kOlapCubesRefNo);
    }
    // Every document shows its layouts; only report documents their cubes.
    bool TabAppliesToItem(const TvqTab& tab, TReferentItem* group) override {
      if (!IRefEditTabPolicy::TabAppliesToItem(tab, group)) return false;
      TReferentCollection* c = TvqTab::GetCollection(&tab);
      if (c == nullptr || tab.Properties) return true;
      auto* document = PrintItemAs<TVQ7Document>(group);
      return document != nullptr && (document->FIsReport || c->GetRefID() == kMaketsRefNo);
    }
    bool CollectionAllowAdd(TReferentCollection* collection, TClass cls) override {
      if (!IRefEditMakePolicy::CollectionAllowAdd(collection, cls)) return false;
      if (cls == nullptr || !cls->InheritsFrom(Tvq7CashReportDetail::StaticClass())) return true;
      auto* document = PrintItemAs<TVQ7Document>(FirstGroup(form_.SelectedGroups()));
      return document != nullptr && (IsPresetProtected(document) & kCubeProtectionMask) == 0;
    }
    bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override {
      bool allowed = IRefEditMakePolicy::AllowMoveItem(item, parent, flag, newParent) &&
                     PrintItemAs<Tvq7CashReportDetail>(item) == nullptr;
      auto* target = PrintItemAs<TVQ7Document>(newParent);
      if (PrintItemAs<TVQ7Document>(item) != nullptr && target != nullptr)
        allowed = !target->FFlags.Contains(dfDenyDocuments) && !IsRoot(target);
      return allowed;
    }
  };

 private:
  TRules rules_{*this};
};

class TfmPrintingSchemes : public TfmRefEdit {
 public:
  explicit TfmPrintingSchemes(TUserDialogs& dialogs) : TfmRefEdit(dialogs) {}
  std::string FormClassName() const override { return "TfmPrintingSchemes"; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kMaketSchemesRefNo, true, true));
    SetFlatTree(false);
    DeclareRowUsageForm(*this, "TfmPrintingSchemes");
    TfmRefEdit::InitForm();
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Printing Schemes";
    imageIndex = 42;
  }
  TReferentItem* CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner, TReferentItem* source,
                               int32_t key) override {
    TReferentItem* item = TfmRefEdit::CreateNewItem(collection, cls, owner, source, key);
    auto* scheme = PrintItemAs<TMaketScheme>(item);
    if (scheme != nullptr && collection != nullptr && collection->GetRefID() == kMaketSchemesRefNo && !IsRoot(owner))
      scheme->FFlags.Include(msfDocumentViewGroup);
    return item;
  }
  static bool LayoutOffered(TReferentItem* item) {
    auto* layout = PrintItemAs<TMaket>(item);
    TVQ7Document* document = layout != nullptr ? layout->GetDocumentItem() : nullptr;
    return document != nullptr && std::find(std::begin(kNoSchemeDocuments), std::end(kNoSchemeDocuments),
                                            document->GetIdent()) == std::end(kNoSchemeDocuments);
  }

 private:
  static bool HoldsDetails(TReferentCollection* collection) {
    return collection != nullptr && collection->GetItemClass() != nullptr &&
           collection->GetItemClass()->InheritsFrom(TMaketSchemeDetail::StaticClass());
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmPrintingSchemes, TRefEditRules> {
   public:
    using TFormRules<TfmPrintingSchemes, TRefEditRules>::TFormRules;

    // The schemes' own collection on two tabs: printing schemes (under the
    // root) and their document view groups.
    void AddTabs(std::vector<TvqTab>& tabs) override {
      TReferentCollection* schemes = CollectionByRefNo(kMaketSchemesRefNo);
      if (schemes == nullptr) return;
      const bool hasOwn = std::any_of(tabs.begin(), tabs.end(), [&](const TvqTab& t) {
        return t.Collection == schemes && t.Tag == 0 && !t.Properties;
      });
      auto add = [&](const char* caption, int tag) {
        TvqTab tab;
        tab.Owner = &form_;
        tab.Index = static_cast<int>(tabs.size());
        tab.Caption = Translate(caption);
        tab.Collection = schemes;
        tab.ItemClass = schemes->GetItemClass();
        tab.AllowAdd = !form_.ReadOnly();
        tab.Tag = tag;
        tabs.push_back(tab);
      };
      if (!hasOwn) add("Printing Schemes", 0);
      add("Document View Groups", kDocumentViewGroupsTab);
    }
    // The overview lists every scheme's details.
    bool TabAppliesTo(const TvqTab& tab, const std::vector<TReferentItem*>& groups) override {
      if (IRefEditTabPolicy::TabAppliesTo(tab, groups)) return true;
      TClass cls = TvqTab::GetItemClass(&tab);
      return form_.Rows().Overview() && cls != nullptr && cls->InheritsFrom(TMaketSchemeDetail::StaticClass());
    }
    // The schemes' own tabs: the schemes with the root, their view groups with a scheme.
    bool TabAppliesToItem(const TvqTab& tab, TReferentItem* group) override {
      TReferentCollection* c = TvqTab::GetCollection(&tab);
      if (tab.Properties || c == nullptr || c->GetRefID() != kMaketSchemesRefNo)
        return IRefEditTabPolicy::TabAppliesToItem(tab, group);
      if (tab.Tag == 0) return IsRoot(group);
      auto* scheme = PrintItemAs<TMaketScheme>(group);
      return scheme != nullptr && !IsRoot(scheme) && !scheme->FFlags.Contains(msfDocumentViewGroup);
    }
    bool TabShowItem(TReferentItem* rowItem, const TvqTab& tab) override {
      auto* scheme = PrintItemAs<TMaketScheme>(rowItem);
      if (scheme == nullptr) return IRefEditRowPolicy::TabShowItem(rowItem, tab);
      return scheme->FFlags.Contains(msfDocumentViewGroup) == (tab.Tag != 0);
    }
    // Printing schemes are made under the root, view groups under a scheme.
    void UpdateAddAction(TvqAddAction& action, bool& visible, bool& enabled) override {
      IRefEditMakePolicy::UpdateAddAction(action, visible, enabled);
      const TvqTab* tab = form_.TabSet().TabOf(action);
      if (tab == nullptr || tab->Tag == 0) {
        if (tab == nullptr) return;
      } else {
        action.Caption = TRefEditCommandSet::AddActionCaption(false, action.CreatingCopyOf != nullptr,
                                                              Translate("Document View Group"));
      }
      TClass cls = TvqTab::GetItemClass(tab);
      if (cls == nullptr || !cls->InheritsFrom(TMaketScheme::StaticClass())) return;
      const std::vector<TReferentItem*>& groups = form_.SelectedGroups();
      TReferentItem* first = FirstGroup(groups);
      const bool place = !groups.empty() && (tab->Tag == 0 ? IsRoot(first) : !IsRoot(first));
      visible = visible && place;
      action.Visible = visible;
    }
    bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override {
      auto* scheme = PrintItemAs<TMaketScheme>(item);
      if (scheme == nullptr) return IRefEditMakePolicy::AllowMoveItem(item, parent, flag, newParent);
      if (newParent == nullptr) return false;
      return scheme->FFlags.Contains(msfDocumentViewGroup) ? !IsRoot(newParent) : IsRoot(newParent);
    }
    void SetupTab(TvqTab& tab) override {
      if (TvqTab::GetItemClass(&tab) != TMaketSchemeDetail::StaticClass()) return;
      tab.SetLinkPropName("Maket");
      tab.AddRefInfo(kMaketsRefNo, nullptr, &LayoutOffered, kMaketsRefNo);
    }
    void LinkItemCreated(TReferentItem* row, TReferentItem* target) override {
      auto* detail = PrintItemAs<TMaketSchemeDetail>(row);
      auto* layout = PrintItemAs<TMaket>(target);
      if (detail != nullptr && layout != nullptr) FillDetailFromLayout(*detail, *layout);
    }
    bool AlwaysCopyOnDrop(TReferentCollection* collection) override { return HoldsDetails(collection); }
    // A detail dragged onto the details' tab would only copy itself.
    bool TabRefusesOwnClass(const TvqTab& tab) override {
      return IRefEditDropPolicy::TabRefusesOwnClass(tab) || HoldsDetails(tab.Collection);
    }
    // In the item view Delete deletes the detail, it does not just unlink it.
    bool DeleteRemovesReferences(bool inherited) override {
      return inherited && form_.CommandSet().FocusedArea() != TvqArea::Items;
    }
    // Details show the category captions too.
    void FillClassesList(std::vector<TClass>& classes) override {
      IRefEditInspectPolicy::FillClassesList(classes);
      if (std::find(classes.begin(), classes.end(), TCategListItem::StaticClass()) == classes.end())
        classes.push_back(TCategListItem::StaticClass());
    }
    // A recovered detail prints again at once.
    int RestoreStatus(TReferentItem* item, int inherited) override {
      return PrintItemAs<TMaketSchemeDetail>(item) != nullptr ? rsActive : inherited;
    }
  };

 private:
  TRules rules_{*this};
};

template <class T>
TfmRefEdit* MakePrintForm(TUserDialogs& dialogs) {
  return new T(dialogs);
}

const TRefEditFormClassInfo kPrintForms[] = {
    {"TfmDocuments", &MakePrintForm<TfmDocuments>},
    {"TfmPrintingSchemes", &MakePrintForm<TfmPrintingSchemes>},
};

}  // namespace

int32_t LargestActiveLayoutVersion(TReferentItem* owner) {
  auto* node = dynamic_cast<IClassifierItem*>(static_cast<TObject*>(owner));
  int32_t largest = 0;
  if (node == nullptr) return largest;
  for (int32_t i = 0; i < node->GetChildCountIntf(); ++i) {
    auto* layout = PrintItemAs<TMaket>(node->GetChildIntf(i));
    if (layout != nullptr && !layout->HasFlag(TReferentItem::rfNew) && layout->GetActiveHierarchy())
      largest = std::max(largest, layout->FMakVersion);
  }
  return largest;
}

void FillDetailFromLayout(TMaketSchemeDetail& detail, TMaket& layout) {
  detail.SetName(layout.FName);
  detail.SetAltName(layout.FAltName);
  TVQ7Document* document = layout.GetDocumentItem();
  if (document == nullptr) return;
  detail.FMainPrinterPurpose = TLinkToPrinterPurpose(3);
  detail.FRsrvPrinterPurpose = TLinkToPrinterPurpose(1);
  if (document->GetIdent() == kFiscalLikeDocument) {
    detail.FMainPrinterPurpose = TLinkToPrinterPurpose(2);
  } else if (document->FIsFiscal) {
    detail.FMainPrinterPurpose = TLinkToPrinterPurpose(1);
  } else if (document->FDocument.Value() != 0) {
    auto* base = PrintItemAs<TVQ7Document>(FindItemByRefNo(kDocumentsRefNo, document->FDocument.Value(), true));
    if (base != nullptr && base->GetIdent() == kKitchenBaseDocument) {
      detail.FMainPrinterPurpose = TLinkToPrinterPurpose(6);
      detail.FRsrvPrinterPurpose = TLinkToPrinterPurpose(0);
    }
  }
}

TRefEditFormClass FindPrintEditorForm(std::string_view name) {
  for (const TRefEditFormClassInfo& info : kPrintForms)
    if (info.Name == name) return &info;
  return nullptr;
}

}  // namespace vq
