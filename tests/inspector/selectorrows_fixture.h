// Selector groups and pages on a station of its own, for the inspector rows
// that count an item's pages per selector group: hierarchy node 1 holds
// item pages (selector type 3), node 2 menu pages (type 1).
#pragma once

#include <string>
#include <vector>

#include "domain/collection_fixture.h"
#include "domain/halls/selectors.h"
#include "inspector/domainrows/dialogeditors.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/classprops.h"
#include "rtl/typinfo.h"
#include "support/scriptedcontext.h"

namespace vq::test {

class SelectorRowsFixture : public KernelFixture {
 protected:
  // Each opening of the selector designer under context, as
  // "group operation parameter", with " ro" when read-only.
  static void RecordDesignerOpenings(TScriptedContext& context, std::vector<std::string>& opened) {
    context.Dialogs.OnModal(&DefaultOpenSelectorEditorForGroup, [&opened](TSelectorGroup* group, int32_t operation,
                                                                          bool readOnly, int32_t parameter) {
      opened.push_back(std::to_string(group ? group->GetIdent() : -1) + " " + std::to_string(operation) + " " +
                       std::to_string(parameter) + (readOnly ? " ro" : ""));
    });
  }
  // After the station's reference manager has started.
  void RegisterSelectors() {
    auto* nodes = RegisterLoaded<TSelectorHierarhies>(kSelectorHierarhiesRefNo, "SELECTORHIERARHIES");
    groups_ = RegisterLoaded<TSelectorGroups>(kSelectorGroupsRefNo, "SELECTORGROUPS");
    pages_ = RegisterLoaded<TSelectors>(kSelectorsRefNo, "SELECTORS");
    for (auto [ident, type] : {std::pair{1, 3}, std::pair{2, 1}}) {
      auto* node = static_cast<TSelectorHierarhy*>(nodes->CreateItem(ident));
      node->FSelectorType = TSelectorType(static_cast<uint8_t>(type));
    }
  }
  TSelectorGroup* Group(int32_t ident, int32_t node, const char* name) {
    auto* g = static_cast<TSelectorGroup*>(groups_->CreateItem(ident));
    g->FName = dynstr040(name);
    g->FParent = TLinkToSelectorHierarhy(node);
    g->FStatus = rsActive;
    return g;
  }
  TSelector* Page(int32_t group, int32_t operation, int32_t parameter, TRecordStatus status = rsActive) {
    auto* p = static_cast<TSelector*>(pages_->CreateItem(++lastPage_));
    p->FName = dynstr040("Page " + std::to_string(lastPage_));
    p->FSelectorGroup = TLinkToSelectorGroup(group);
    p->FGoToOperation = operation;
    p->FParameter = parameter;
    p->FStatus = status;
    return p;
  }
  // The object's generated rows of that type, by the item each stands for.
  static std::vector<const TPropInfo*> RowsOfType(TObject* object, const TTypeInfo* type) {
    TPropInfoList all;
    GetObjectPropList(object, all, true);
    std::vector<const TPropInfo*> rows;
    for (const TPropInfo* p : all)
      if (p->PropType == type && p->Index != 0) rows.push_back(p);
    return rows;
  }

  TSelectorGroups* groups_ = nullptr;
  TSelectors* pages_ = nullptr;
  int32_t lastPage_ = 0;
};

}  // namespace vq::test
