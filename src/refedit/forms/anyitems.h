// The editor of a list of links to items of any collection: the links
// collection (TAnyItemLinks) in a link tab whose rows are the linked items,
// new links chosen among the items of the allowed collections. The schema
// settings' item lists and the settings analysis use it. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "refedit/window/refeditform.h"
#include "rtl/hook.h"

namespace vq {

class TAnyItemLinks;
class TReferentItem;

class TfmRefAnyItems : public TfmRefEdit {
 public:
  static constexpr const char* kFormName = "TfmRefAnyItems";
  // links must outlive the window; new links may name items of refNos'
  // collections, and every collection a link names is shown too. A
  // non-empty caption replaces the editor's own.
  TfmRefAnyItems(TUserDialogs& dialogs, std::vector<int32_t> refNos, TAnyItemLinks* links, std::string caption = {});
  std::string FormClassName() const override { return kFormName; }

  void InitForm() override;
  void GetCaptionInfo(std::string& caption, int& imageIndex) override;
  // Links added or loaded may name collections the tab did not know yet.
  void CollectionChanged(const TNotifyArgs& args) override;
  // Makes the collection known to the links tab (refreshing the tabs when new).
  void RegisterRefNo(int32_t refNo);
  const std::vector<int32_t>& KnownRefNos() const { return known_; }
  TAnyItemLinks& Links() const { return *links_; }

 protected:
  // One more collection whose items new links may name; before InitForm.
  void AddLinkableCollection(int32_t refNo);
  // The links are the window's own, kept by no server and locked by no
  // station: a deleted one leaves the list at once.
  void DeleteItem(TReferentItem* item) override;

 private:
  void RegisterLinksOf(TAnyItemLinks& links);
  std::vector<int32_t> allowed_;
  std::vector<int32_t> known_;
  TAnyItemLinks* links_;
  std::string caption_;
  bool initialised_ = false;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmRefAnyItems, TRefEditRules> {
   public:
    using TFormRules<TfmRefAnyItems, TRefEditRules>::TFormRules;

    // The links tab resolves its rows to the linked items.
    void SetupTab(TvqTab& tab) override;
  };

 private:
  TRules rules_{*this};
};

// Shows the form modally with OK and Cancel; true on OK. Tests replace it.
bool ShowAnyItemsModal(TfmRefAnyItems& form);

// Edits a list of items in the form: items in, the targets of the links
// left on OK out (missing targets dropped); new links name items of
// refNos' collections; the form is made with dialogs and runs as their
// modal window. False, items untouched, when cancelled.
bool EditAnyItemsList(const std::string& caption, const std::vector<int32_t>& refNos,
                      std::vector<TReferentItem*>& items, TUserDialogs& dialogs);

}  // namespace vq
