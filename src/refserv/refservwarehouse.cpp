#include "refserv/refservwarehouse.h"

#include <mutex>
#include <string>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/values/vqclass.h"
#include "domain/meta/stationenums.h"
#include "refs/items/linktypes.h"
#include "refs/server/serverfuncs.h"
#include "refserv/refservfuncs.h"
#include "refserv/refservlogin.h"
#include "rtl/classes.h"
#include "rtl/datetime.h"

namespace vq {
namespace warehouse {

VQ_TYPE(TStringSelect, std::string);

// The import settings as the manager streams them (the station's settings
// item under the same name).
class TCB4importSettings : public TComponent {
  VQ_OBJECT(TCB4importSettings, TComponent)

 public:
  TCB4importSettings() : TComponent(nullptr) {}
  TLinkToPriceTypeCosts FSelfCostType{0};
  TLinkToSomeItem FObjectRefNo{0};
  TLinkToSomeItem FObjectIdent{0};
  double FCalculationDate = 0;
  TCB4CostType FCB4CostType = ctFIFO;
  bool FTaxesInc = true;
  bool FActiveOnly = true;
  TStringSelect FStoreCode, FGroupCode, FDepartmentId;
};

VQ_BEGIN_CLASS(TCB4importSettings)
VQ_PROP(SelfCostType, &Self::FSelfCostType, &Self::FSelfCostType);
VQ_PROP(ObjectRefNo, &Self::FObjectRefNo, &Self::FObjectRefNo);
VQ_PROP(ObjectIdent, &Self::FObjectIdent, &Self::FObjectIdent);
VQ_PROP_T(CalculationDate, TypeInfo_TDate(), &Self::FCalculationDate, &Self::FCalculationDate);
VQ_PROP(CB4CostType, &Self::FCB4CostType, &Self::FCB4CostType);
VQ_PROP(TaxesInc, &Self::FTaxesInc, &Self::FTaxesInc);
VQ_PROP(ActiveOnly, &Self::FActiveOnly, &Self::FActiveOnly);
VQ_PROP(StoreCode, &Self::FStoreCode, &Self::FStoreCode);
VQ_PROP(GroupCode, &Self::FGroupCode, &Self::FGroupCode);
VQ_PROP(DepartmentId, &Self::FDepartmentId, &Self::FDepartmentId);
VQ_END_CLASS

}  // namespace warehouse

void RegisterWarehouseFunctions() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterClass(warehouse::TCB4importSettings::StaticClass()); });
  for (const char* name : {kRefImportCB4CostType, kRefImportCB5CostType, kRefImportCB5GetDepartList}) {
    const std::string function = name;
    RegisterOwnServerFunction(
        function,
        [function](const TArrayOfConst&, TArrayOfConst&) {
          CheckSessionPrivilege(kPrivCostImport);
          ProcessErrorDescr(eNotAvailable, {TVarRec(function), TVarRec(std::string("accounting exchange"))});
        },
        100, 0xFFFC, 0, 0, "", warehouse::TCB4importSettings::StaticClass());
  }
}

}  // namespace vq
