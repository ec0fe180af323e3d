#include "refedit/forms/lookupforms.h"

#include <algorithm>

#include "core/text/localize.h"
#include "domain/stations/devicelookup.h"
#include "refedit/window/editoptions.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/object.h"

namespace vq {

void TfmLookUpItemsCommonForm::InitForm() {
  SetCollectionNo(kDeviceDataLookUpItemsRefNo);
  TfmRefEdit::InitForm();
}

void TfmLookUpItemsCommonForm::GetCaptionInfo(std::string& caption, int& imageIndex) {
  caption = "Items Lookup Table";
  imageIndex = 61;
}

void TfmLookUpItemsCommonForm::SetOwnerRefNo(int16_t refNo) {
  ownerRefNo_ = refNo;
  FindOwner();
}

void TfmLookUpItemsCommonForm::SetOwnerIdent(int32_t ident) {
  ownerIdent_ = ident;
  FindOwner();
}

void TfmLookUpItemsCommonForm::FindOwner() {
  ownerItem_ = nullptr;
  if (ownerRefNo_ == 0 || CollectionByRefNo(ownerRefNo_) == nullptr) return;
  bool found = false;
  TReferentItem* item = TryFindItemByRefNo(ownerRefNo_, ownerIdent_, found);
  if (!found || item == nullptr) return;
  ownerItem_ = item;
  UpdateCaption();
  RedrawEditor();
}

bool TfmLookUpItemsCommonForm::TRules::ItemVisible(TReferentItem* item) {
  if (!IRefEditRowPolicy::ItemVisible(item)) return false;
  auto* row = ObjectAs<TDeviceDataLookUpItem>(static_cast<TObject*>(item));
  if (row == nullptr) return false;
  if (!form_.classes_.empty() &&
      std::find(form_.classes_.begin(), form_.classes_.end(), row->GetRealClass()) == form_.classes_.end())
    return false;
  return (form_.ownerRefNo_ == 0 || form_.ownerRefNo_ == row->FObjRefNo) &&
         (form_.ownerIdent_ == 0 || form_.ownerIdent_ == row->FObjIdent);
}

bool TfmLookUpItemsCommonForm::TRules::CollectionAllowAdd(TReferentCollection* collection, TClass cls) {
  return IRefEditMakePolicy::CollectionAllowAdd(collection, cls) &&
         (form_.classes_.empty() || cls == nullptr ||
          std::find(form_.classes_.begin(), form_.classes_.end(), cls) != form_.classes_.end());
}

TReferentItem* TfmLookUpItemsCommonForm::CreateNewItem(TReferentCollection* collection, TClass cls,
                                                       TReferentItem* owner, TReferentItem* source, int32_t key) {
  TReferentItem* item = TfmRefEdit::CreateNewItem(collection, cls, owner, source, key);
  // Without an owner a row keeps its class's target collection: a
  // substitution's kind is that collection.
  if (ownerRefNo_ == 0 && ownerIdent_ == 0) return item;
  if (auto* row = ObjectAs<TDeviceDataLookUpItem>(static_cast<TObject*>(item))) {
    row->FObjRefNo = ownerRefNo_;
    row->FObjIdent = ownerIdent_;
  }
  return item;
}

uint8_t TfmLookUpItemsCommonForm::TRules::GetEditorOptions() {
  return IRefEditInspectPolicy::GetEditorOptions() | eoNoCopyOnAdd;
}

void TfmLookUpItemsCommonForm::TRules::AddTabs(std::vector<TvqTab>& tabs) {
  if (form_.classes_.size() != 1) return;
  for (TvqTab& tab : tabs) {
    if (tab.Properties || tab.Collection == nullptr) continue;
    tab.ItemClass = form_.classes_.front();
    tab.AllowAdd = CollectionAllowAdd(tab.Collection, tab.ItemClass) && !form_.ReadOnly();
  }
}

namespace {

// The bar codes of one item, opened by the item's bar-codes row.
class TfmLookUpItemsRIBarCodes : public TfmLookUpItemsCommonForm {
 public:
  using TfmLookUpItemsCommonForm::TfmLookUpItemsCommonForm;
  std::string FormClassName() const override { return "TfmLookUpItemsRIBarCodes"; }
  void InitForm() override {
    SetSingleClass(TDeviceDataRIBarCode::StaticClass());
    TfmLookUpItemsCommonForm::InitForm();
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    TReferentItem* owner = OwnerItem();
    if (owner == nullptr) return TfmLookUpItemsCommonForm::GetCaptionInfo(caption, imageIndex);
    caption = Format(Translate("Bar Codes for %s '%s'"),
                     {TVarRec(Translate(GetClassCaption(owner->ClassType()))), TVarRec(owner->GetItemName())});
    imageIndex = 63;
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmLookUpItemsRIBarCodes, TfmLookUpItemsCommonForm::TRules> {
   public:
    using TFormRules<TfmLookUpItemsRIBarCodes, TfmLookUpItemsCommonForm::TRules>::TFormRules;

    uint8_t GetEditorOptions() override {
      return TfmLookUpItemsCommonForm::TRules::GetEditorOptions() | eoFitGridColumns;
    }
  };

 private:
  TRules rules_{*this};
};

// A table of one kind of row, shown as a grid.
class TfmLookUpItemsGrid : public TfmLookUpItemsCommonForm {
 public:
  TfmLookUpItemsGrid(TUserDialogs& dialogs, const char* name, const char* caption, int image, TClass cls)
      : TfmLookUpItemsCommonForm(dialogs), name_(name), caption_(caption), image_(image), class_(cls) {}
  std::string FormClassName() const override { return name_; }
  void InitForm() override {
    AddClass(class_);
    TfmLookUpItemsCommonForm::InitForm();
    ApplyViewMode(vmTable);
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = caption_;
    imageIndex = image_;
  }

 private:
  const char* name_;
  const char* caption_;
  int image_;
  TClass class_;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmLookUpItemsGrid, TfmLookUpItemsCommonForm::TRules> {
   public:
    using TFormRules<TfmLookUpItemsGrid, TfmLookUpItemsCommonForm::TRules>::TFormRules;

    uint8_t GetEditorOptions() override {
      return TfmLookUpItemsCommonForm::TRules::GetEditorOptions() | eoFitGridColumns;
    }
  };

 private:
  TRules rules_{*this};
};

// The substitutions after processing: one tab per kind of object.
class TfmLookUpItemsAftProcess : public TfmLookUpItemsCommonForm {
 public:
  using TfmLookUpItemsCommonForm::TfmLookUpItemsCommonForm;
  std::string FormClassName() const override { return "TfmLookUpItemsAftProcess"; }
  // Substitutions are stored alike; their kind is the collection of the
  // object they yield (the classes' defaults).
  static TClass KindOf(TReferentItem* item) {
    auto* row = ObjectAs<TDeviceDataLookUpItem>(static_cast<TObject*>(item));
    if (row == nullptr || row->GetRealClass() != TDeviceDataAftSubsts::StaticClass()) return nullptr;
    static const std::pair<int16_t, TClass> kinds[] = {{10, TDeviceDataAftSubstMenuItem::StaticClass()},
                                                       {52, TDeviceDataAftSubstCurrency::StaticClass()},
                                                       {63, TDeviceDataAftSubstEmployee::StaticClass()},
                                                       {65, TDeviceDataAftSubstDiscount::StaticClass()},
                                                       {150, TDeviceDataAftSubstEntranceCardType::StaticClass()},
                                                       {25, TDeviceDataAftSubstFunctionKey::StaticClass()},
                                                       {70, TDeviceDataAftSubstInterface::StaticClass()},
                                                       {32, TDeviceDataAftSubstChangeableOrderType::StaticClass()}};
    for (const auto& [refNo, cls] : kinds)
      if (row->FObjRefNo == refNo) return cls;
    return nullptr;
  }
  static std::vector<TClass> AftSubstitutionClasses() {
    return {TDeviceDataAftSubstMenuItem::StaticClass(),         TDeviceDataAftSubstCurrency::StaticClass(),
            TDeviceDataAftSubstEmployee::StaticClass(),         TDeviceDataAftSubstDiscount::StaticClass(),
            TDeviceDataAftSubstEntranceCardType::StaticClass(), TDeviceDataAftSubstFunctionKey::StaticClass(),
            TDeviceDataAftSubstInterface::StaticClass(),        TDeviceDataAftSubstChangeableOrderType::StaticClass()};
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmLookUpItemsAftProcess, TfmLookUpItemsCommonForm::TRules> {
   public:
    using TFormRules<TfmLookUpItemsAftProcess, TfmLookUpItemsCommonForm::TRules>::TFormRules;

    void AddTabs(std::vector<TvqTab>& tabs) override {
      TReferentCollection* rows = CollectionByRefNo(kDeviceDataLookUpItemsRefNo);
      if (rows == nullptr) return;
      std::vector<TvqTab> kept;
      const TvqTab* own = nullptr;
      for (TvqTab& tab : tabs)
        if (tab.Properties || tab.Collection != rows)
          kept.push_back(tab);
        else
          own = &tab;
      if (own == nullptr) return;
      const TvqTab model = *own;
      tabs.clear();
      for (TClass cls : AftSubstitutionClasses()) {
        TvqTab tab = model;
        tab.Index = static_cast<int>(tabs.size());
        tab.Caption = GetClassCaptionPlural(cls);
        tab.ItemClass = cls;
        tab.AllowAdd = CollectionAllowAdd(rows, cls) && !form_.ReadOnly();
        tabs.push_back(tab);
      }
      for (TvqTab& tab : kept) {
        tab.Index = static_cast<int>(tabs.size());
        tabs.push_back(tab);
      }
    }
    bool ItemVisible(TReferentItem* item) override {
      return TfmLookUpItemsCommonForm::TRules::ItemVisible(item) && KindOf(item) != nullptr;
    }
    bool TabShowItem(TReferentItem* rowItem, const TvqTab& tab) override {
      return tab.Properties || tab.ItemClass == nullptr || KindOf(rowItem) == tab.ItemClass;
    }
    bool CollectionAllowAdd(TReferentCollection* collection, TClass cls) override {
      const std::vector<TClass> classes = AftSubstitutionClasses();
      return IRefEditMakePolicy::CollectionAllowAdd(collection, cls) &&
             (cls == nullptr || std::find(classes.begin(), classes.end(), cls) != classes.end());
    }
  };

 private:
  TRules rules_{*this};
};

TfmRefEdit* MakeCommon(TUserDialogs& dialogs) { return new TfmLookUpItemsCommonForm(dialogs); }
TfmRefEdit* MakeBarCodes(TUserDialogs& dialogs) { return new TfmLookUpItemsRIBarCodes(dialogs); }
TfmRefEdit* MakeBlockLists(TUserDialogs& dialogs) {
  return new TfmLookUpItemsGrid(dialogs, "TfmLookUpItemsBlockLists", "Stop List", 62,
                                TDeviceDataBlockList::StaticClass());
}
TfmRefEdit* MakeBefProcess(TUserDialogs& dialogs) {
  return new TfmLookUpItemsGrid(dialogs, "TfmLookUpItemsBefProcess", "Input Data Replacements", 60,
                                TDeviceDataBefSubsts::StaticClass());
}
TfmRefEdit* MakeAftProcess(TUserDialogs& dialogs) { return new TfmLookUpItemsAftProcess(dialogs); }

const TRefEditFormClassInfo kLookUpForms[] = {
    {"TfmLookUpItemsCommonForm", &MakeCommon},     {"TfmLookUpItemsRIBarCodes", &MakeBarCodes},
    {"TfmLookUpItemsBlockLists", &MakeBlockLists}, {"TfmLookUpItemsBefProcess", &MakeBefProcess},
    {"TfmLookUpItemsAftProcess", &MakeAftProcess},
};

}  // namespace

void OpenItemBarCodes(TReferentItem* item, TUserDialogs& dialogs) {
  if (item == nullptr || item->GetCollection() == nullptr) return;
  auto* window = dynamic_cast<TfmLookUpItemsCommonForm*>(
      OpenRefEditFormHook(FindLookUpEditorForm("TfmLookUpItemsRIBarCodes"), dialogs));
  if (window == nullptr) return;
  window->SetOwnerRefNo(static_cast<int16_t>(item->GetCollection()->GetRefID()));
  window->SetOwnerIdent(item->GetIdent());
}

TRefEditFormClass FindLookUpEditorForm(std::string_view name) {
  for (const TRefEditFormClassInfo& info : kLookUpForms)
    if (info.Name == name) return &info;
  return nullptr;
}

}  // namespace vq
