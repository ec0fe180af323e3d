// The device-data look-up tables (collection 161): replacements of the raw
// input, the stop list, substitutions by object kind and the bar codes of
// an item, each editor showing one kind of row and, when it has an owner,
// only the owner's rows. GUI thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "refedit/window/refeditform.h"

namespace vq {

class TfmLookUpItemsCommonForm : public TfmRefEdit {
 public:
  using TfmRefEdit::TfmRefEdit;
  std::string FormClassName() const override { return "TfmLookUpItemsCommonForm"; }
  void InitForm() override;
  void GetCaptionInfo(std::string& caption, int& imageIndex) override;
  // The owner's collection number and ident (0: none); once both name an
  // item it becomes the owner, the caption follows and the rows are listed again.
  void SetOwnerRefNo(int16_t refNo);
  void SetOwnerIdent(int32_t ident);
  int16_t OwnerRefNo() const { return ownerRefNo_; }
  int32_t OwnerIdent() const { return ownerIdent_; }
  TReferentItem* OwnerItem() const { return ownerItem_; }
  // New rows belong to the owner.
  TReferentItem* CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner, TReferentItem* source,
                               int32_t key) override;
  const std::vector<TClass>& ClassFilter() const { return classes_; }

 protected:
  void SetSingleClass(TClass cls) { classes_.assign(1, cls); }
  void AddClass(TClass cls) { classes_.push_back(cls); }

 private:
  void FindOwner();
  int16_t ownerRefNo_ = 0;
  int32_t ownerIdent_ = 0;
  TReferentItem* ownerItem_ = nullptr;
  std::vector<TClass> classes_;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmLookUpItemsCommonForm, TRefEditRules> {
   public:
    using TFormRules<TfmLookUpItemsCommonForm, TRefEditRules>::TFormRules;

    // Rows of the form's classes that belong to the owner (any row without one).
    bool ItemVisible(TReferentItem* item) override;
    bool CollectionAllowAdd(TReferentCollection* collection, TClass cls) override;
    uint8_t GetEditorOptions() override;
    // The rows' class decides the tab's new items.
    void AddTabs(std::vector<TvqTab>& tabs) override;
  };

 private:
  TRules rules_{*this};
};

// Opens (or brings forward) the bar-codes window and points it at item:
// its collection number first, then its ident; a window it makes asks
// through dialogs.
void OpenItemBarCodes(TReferentItem* item, TUserDialogs& dialogs);

// The form of that name among these editors (exact case); null otherwise.
TRefEditFormClass FindLookUpEditorForm(std::string_view name);

}  // namespace vq
