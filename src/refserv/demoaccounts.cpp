// The employees' cards of the demo chain: a card-reader algorithm of the
// employees that reads four-digit codes, and the first waiter's card.
#include "domain/cardreaders.h"
#include "refs/refcollection.h"
#include "refs/refregistry.h"
#include "refserv/demodata.h"
#include "refserv/refservaccounts.h"

namespace vq {

void BuildAccountsDemo() {
  TReferentCollection* algorithms = CollectionByRefNo(kMcrAlgorithmsRefNo);
  if (algorithms == nullptr) throw Exception("Demo data: the card-reader algorithms are not served");
  auto* reader = ObjectAs<TMcrAlgorithm>(static_cast<TObject*>(algorithms->CreateNewItem(kDemoEmployeeCardReader)));
  reader->SetName(dynstr040("Staff cards"));
  reader->SetObjType(mtEmployee);
  reader->SetAlgType(mcrCheckMask);
  reader->FMCRMask = String35(kDemoEmployeeCardMask);
  reader->SetStatus(rsActive);
  reader->Post();
  StoreEmployeeCardCode(kDemoCardHolder, kDemoCardCode);
}

}  // namespace vq
