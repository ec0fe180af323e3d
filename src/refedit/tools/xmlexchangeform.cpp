#include "refedit/tools/xmlexchangeform.h"

#include <set>

#include "domain/sync/xmlbasket.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"

namespace vq {

template <class T>
TOwnedWindowCollection<T>::TOwnedWindowCollection() : owned_(std::make_unique<T>()) {}

template <class T>
TOwnedWindowCollection<T>::~TOwnedWindowCollection() = default;

template class TOwnedWindowCollection<TXMLExchangeClassifier>;
template class TOwnedWindowCollection<TXMLItemsImportStatuses>;

// --- the basket window

TfmRefsEditXMLExchange::TfmRefsEditXMLExchange(TUserDialogs& dialogs) : TfmRefEdit(dialogs) {}

// The basket goes after the form let go of it (its base's destructor runs last).
TfmRefsEditXMLExchange::~TfmRefsEditXMLExchange() = default;

void TfmRefsEditXMLExchange::InitForm() {
  SetClassifier(&Basket());
  TfmRefEdit::InitForm();
}

void TfmRefsEditXMLExchange::GetCaptionInfo(std::string& caption, int& imageIndex) {
  caption = "XML Import/export";
  imageIndex = -1;
}

void TfmRefsEditXMLExchange::TRules::SetupTab(TvqTab& tab) {
  if (tab.Collection != form_.Basket().GetLeafLinks()) return;
  tab.SetLinkPropName("ObjID");
  tab.SetTagPropName("RefNo");
  // One link source per collection number the links name and this station knows.
  std::set<int32_t> refNos;
  for (TXMLExchangeCollection* links :
       {static_cast<TXMLExchangeCollection*>(&form_.Basket()), form_.Basket().GetLeafLinks()})
    for (int32_t i = 0; i < links->GetCount(); ++i)
      if (auto* link = ObjectAs<TXMLExchangeLinkedItem>(static_cast<TObject*>(links->GetItem(i))))
        if (link->FRefNo != 0 && CollectionByRefNo(link->FRefNo) != nullptr) refNos.insert(link->FRefNo);
  for (int32_t refNo : refNos) tab.AddRefInfo(refNo, nullptr, {}, refNo);
}

void TfmRefsEditXMLExchange::CollectionChanged(const TNotifyArgs& args) {
  TfmRefEdit::CollectionChanged(args);
  // A load brings links into collections the tabs did not know yet.
  if (args.ChangeType == nAddedAsChild || args.ChangeType == nCollectionLoaded) Refresh();
}

TReferentItem* TfmRefsEditXMLExchange::AddItem(TReferentItem* item, bool withChilds) {
  TXMLExchangeLinkedItem* root = Basket().GetRootLink();
  TXMLExchangeLinkedItem* link =
      withChilds ? AddItemWithSubtree(&Basket(), root, item) : AddItemWithPath(&Basket(), root, item);
  Refresh();
  return link;
}

void TfmRefsEditXMLExchange::Refresh() {
  UpdateTabs();
  RedrawEditor();
  // A load replaced the links the tree showed: the basket's root shows what came.
  if (SelectedGroups().empty() && Basket().GetRootLink() != nullptr) SelectGroups({Basket().GetRootLink()});
}

// --- the import status window

TfmRefsEditXMLItemsImportStatus::TfmRefsEditXMLItemsImportStatus(TUserDialogs& dialogs) : TfmRefEdit(dialogs) {}

TfmRefsEditXMLItemsImportStatus::~TfmRefsEditXMLItemsImportStatus() = default;

void TfmRefsEditXMLItemsImportStatus::InitForm() {
  SetCollections({&Statuses()});
  TfmRefEdit::InitForm();
}

void TfmRefsEditXMLItemsImportStatus::GetCaptionInfo(std::string& caption, int& imageIndex) {
  caption = "XML import status";
  imageIndex = -1;
}

void TfmRefsEditXMLItemsImportStatus::CollectionChanged(const TNotifyArgs& args) {
  TfmRefEdit::CollectionChanged(args);
  if (args.ChangeType == nAddedAsChild || args.ChangeType == nCollectionLoaded) {
    UpdateTabs();
    RedrawEditor();
  }
}

TRefEditFormClass FindXMLExchangeForm(std::string_view name) {
  if (name == TfmRefsEditXMLExchange::kFormName) return RefEditFormClassOf<TfmRefsEditXMLExchange>();
  if (name == TfmRefsEditXMLItemsImportStatus::kFormName) return RefEditFormClassOf<TfmRefsEditXMLItemsImportStatus>();
  return nullptr;
}

}  // namespace vq
