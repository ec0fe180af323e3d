// The referring-items window: an editor over links to items of any
// collection (TfmAllVQCollectionsTypes), filled by TfmReferLinks with the
// items that refer to one target, one link per referring item, and a tab
// per class of the referring items besides the tab of all of them. Deleting
// a row deletes the referring item itself, then its link. The "Referring
// Items" item command opens it in the program's frame. GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "refedit/forms/anyitems.h"
#include "rtl/hook.h"

namespace vq {

class TAnyItemLinks;
class TReferentItem;

namespace detail {
// Owns the links before the any-items editor is given them.
struct TOwnedAnyItemLinks {
  TOwnedAnyItemLinks();
  ~TOwnedAnyItemLinks();
  std::unique_ptr<TAnyItemLinks> OwnedLinks;
};
}  // namespace detail

// Links to the items of every collection the class infos let the user update.
class TfmAllVQCollectionsTypes : private detail::TOwnedAnyItemLinks, public TfmRefAnyItems {
 public:
  static constexpr const char* kFormName = "TfmAllVQCollectionsTypes";
  explicit TfmAllVQCollectionsTypes(TUserDialogs& dialogs);
  std::string FormClassName() const override { return kFormName; }
  // The linkable collections: those holding the classes of the class infos
  // that name a class, have no condition parameter and an update right.
  void InitForm() override;
  void GetCaptionInfo(std::string& caption, int& imageIndex) override;
  // The classes of the tabs after the first, in the order their first link stands.
  const std::vector<TClass>& TabClasses() const { return classes_; }

 protected:
  // The class tabs follow the links: taken again from the targets, the tabs built again.
  void RebuildClassTabs();

 private:
  void RebuildClassTabsList();
  std::vector<TClass> classes_;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmAllVQCollectionsTypes, TfmRefAnyItems::TRules> {
   public:
    using TFormRules<TfmAllVQCollectionsTypes, TfmRefAnyItems::TRules>::TFormRules;

    void SetupTab(TvqTab& tab) override;
    // A class tab lists the links whose target is of exactly its class.
    bool ItemOnTab(TReferentItem* item, const TvqTab& tab) override;
    void AddTabs(std::vector<TvqTab>& tabs) override;
  };

 private:
  TRules rules_{*this};
};

class TfmReferLinks : public TfmAllVQCollectionsTypes {
 public:
  using TfmAllVQCollectionsTypes::TfmAllVQCollectionsTypes;
  static constexpr const char* kFormName = "TfmReferLinks";
  static constexpr int kImageIndex = 55;
  std::string FormClassName() const override { return kFormName; }
  // Collects the referring items of target (the deleted ones left out) as
  // links; false when nothing refers to it.
  bool ShowReferrers(TReferentItem* target);
  TReferentItem* Target() const { return target_; }
  // The referring items, in the order found.
  std::vector<TReferentItem*> Referrers() const;

  void GetCaptionInfo(std::string& caption, int& imageIndex) override;

 protected:
  // The referring item first (its Status, or the item itself), then the link.
  void DeleteItem(TReferentItem* link) override;

 private:
  TReferentItem* target_ = nullptr;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmReferLinks, TfmAllVQCollectionsTypes::TRules> {
   public:
    using TFormRules<TfmReferLinks, TfmAllVQCollectionsTypes::TRules>::TFormRules;

    bool AllowedViewMode(TvqViewMode mode) override;
    bool AllowMoveItem(TReferentItem*, TReferentItem*, int, TReferentItem*) override { return false; }
    bool CollectionAllowAdd(TReferentCollection* collection, TClass cls) override { return false; }
  };

 private:
  TRules rules_{*this};
};

// Opens (or brings up) the referring-items window for an item in the
// program's frame (OpenRefEditFormHook, with the opener's dialogs) and fills it.
void DefaultOpenReferLinks(TUserDialogs& dialogs, TReferentItem* target);

// Registers the "Referring Items" item command (for every reference item;
// enabled when CanHaveReferLinks holds) and the generated-properties
// collector, once.
void RegisterReferringItemsAction();

}  // namespace vq
