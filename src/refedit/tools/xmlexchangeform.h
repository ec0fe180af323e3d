// The windows of the XML exchange: "XML Import/export" over a basket of
// links the window owns, and "XML import status" over the statuses the last
// import answered. GUI thread only.
#pragma once

#include <memory>
#include <string_view>

#include "refedit/window/refeditform.h"

namespace vq {

class TReferentItem;
class TXMLExchangeClassifier;
class TXMLItemsImportStatuses;

// The collection a window owns, held in a base listed before TfmRefEdit: the
// form's own destructor, which lets go of its collections, runs first.
template <class T>
class TOwnedWindowCollection {
 protected:
  TOwnedWindowCollection();
  ~TOwnedWindowCollection();
  std::unique_ptr<T> owned_;
};

class TfmRefsEditXMLExchange : private TOwnedWindowCollection<TXMLExchangeClassifier>, public TfmRefEdit {
 public:
  static constexpr const char* kFormName = "TfmRefsEditXMLExchange";
  explicit TfmRefsEditXMLExchange(TUserDialogs& dialogs);
  ~TfmRefsEditXMLExchange() override;
  std::string FormClassName() const override { return kFormName; }

  void InitForm() override;
  void GetCaptionInfo(std::string& caption, int& imageIndex) override;
  // Links added as children (by the item actions) or loaded show at once.
  void CollectionChanged(const TNotifyArgs& args) override;

  TXMLExchangeClassifier& Basket() const { return *owned_; }
  // The item under the basket's root link with its parent groups, and with
  // its whole subtree when withChilds; answers the item's link.
  TReferentItem* AddItem(TReferentItem* item, bool withChilds);
  // Shows the basket's links again (after a load replaced them).
  void Refresh();

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmRefsEditXMLExchange, TRefEditRules> {
   public:
    using TFormRules<TfmRefsEditXMLExchange, TRefEditRules>::TFormRules;

    // Link tabs: the rows show the linked items of every collection met among the links.
    void SetupTab(TvqTab& tab) override;
  };

 private:
  TRules rules_{*this};
};

class TfmRefsEditXMLItemsImportStatus : private TOwnedWindowCollection<TXMLItemsImportStatuses>, public TfmRefEdit {
 public:
  static constexpr const char* kFormName = "TfmRefsEditXMLItemsImportStatus";
  explicit TfmRefsEditXMLItemsImportStatus(TUserDialogs& dialogs);
  ~TfmRefsEditXMLItemsImportStatus() override;
  std::string FormClassName() const override { return kFormName; }

  void InitForm() override;
  void GetCaptionInfo(std::string& caption, int& imageIndex) override;
  void CollectionChanged(const TNotifyArgs& args) override;

  TXMLItemsImportStatuses& Statuses() const { return *owned_; }
};

// Either window's class by name; null for another name.
TRefEditFormClass FindXMLExchangeForm(std::string_view name);

}  // namespace vq
