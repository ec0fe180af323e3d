// Reporting-database configurations (collection 147) and system parameters
// (collection 78) of a test: the reference manager started as a station, the
// two collections registered and filled as if loaded, all ended with the object.
#pragma once

#include <memory>
#include <string>

#include "core/system/tasks.h"
#include "domain/olap/extbases.h"
#include "domain/settings/parameters.h"
#include "refs/items/refregistry.h"

namespace vq::test {

class TReportConfigs {
 public:
  TReportConfigs() : task0_(std::make_unique<TTask0Scope>()) {
    StartBaseReferenceManager(false, "STATION1");
    RefCollectionNames()[kExtBaseConfigsRefNo] = "EXTBASECONFIGS";
    configs_ = new TExtBaseConfigs();
    configs_->SetName("EXTBASECONFIGS");
    configs_->MarkLoaded();
    RefCollectionNames()[kParametersRefNo] = "PARAMETERS";
    parameters_ = new TParameters();
    parameters_->SetName("PARAMETERS");
    parameters_->MarkLoaded();
  }
  ~TReportConfigs() {
    StopBaseReferenceManager();
    task0_.reset();
  }

  // A configuration; texts indexed by TExtBaseText.
  TExtBaseConfig* Config(int ident, int basedOn, std::initializer_list<std::pair<TExtBaseText, std::string>> texts) {
    auto* c = static_cast<TExtBaseConfig*>(configs_->CreateItem(ident));
    c->SetFlag(TReferentItem::rfLoading, true);
    c->SetBasedOnConf(basedOn);
    for (auto& [index, text] : texts) c->SetText(index, text);
    c->SetFlag(TReferentItem::rfLoading, false);
    return c;
  }
  void Parameter(int ident, int shortValue) {
    auto* p = static_cast<TParameter*>(parameters_->CreateItem(ident));
    p->SetFlag(TReferentItem::rfLoading, true);
    p->FParType = ptInteger;
    p->FShortValue = shortValue;
    p->SetFlag(TReferentItem::rfLoading, false);
  }

 private:
  std::unique_ptr<TTask0Scope> task0_;
  TExtBaseConfigs* configs_;
  TParameters* parameters_;
};

}  // namespace vq::test
