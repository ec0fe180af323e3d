#include "domain/domainenums.h"

#include "domain/basetypes.h"
#include "domain/enumcaptions.h"
#include "domain/parameters.h"
#include "domain/reftables.h"

namespace vq {

void RegisterDomainEnumerations() {
  RegisterEnumCaptions(TypeInfoOf<bool>(), {"No", "Yes"},
                       {"{9300658F-EB71-4D95-BC5D-E08F37190A0F}", "{5F0E6DD3-13C9-4525-B7D9-10EAAEB311ED}"});
  RegisterEnumCaptions(VQ_TYPEINFO(TRecordStatus), {"####Deleted", "####First Draft", "Inactive", "Active"},
                       {"{85616CBD-81BE-4430-9322-3B352E5BF97A}", "{A6B54B5F-E82C-452E-B92C-71CCFEA2461D}",
                        "{AB4DA3B5-AC6E-4D33-A8EF-B74ECF02C511}", "{9F51EA88-B088-4539-B816-AA31A2D1AE6A}"});
  RegisterEnumCaptions(VQ_TYPEINFO(TvqPresetMode),
                       {"Not a preset", "####Rsrvd 1", "Dealer preset", "####Rsrvd 2", "####System preset"});
  RegisterEnumCaptions(VQ_TYPEINFO(TTradeObj),
                       {"None", "Category", "Modifier Group", "Modifier", "Menu Item", "Consumation", "Bonus",
                        "Selector Page", "Table", "Hall Plan", "Function Key", "Order Category", "Order Type",
                        "Currency Type", "Currency", "Document View", "Guest Type", "Discount/Markup Type",
                        "Discount/Markup", "Order Void", "Menu Group", "Employee", "Course", "Combo Group",
                        "Combo Menu Item", "Tariff", "Combo Item", "Combo Scheme"});
  RegisterEnumCaptions(VQ_TYPEINFO(TButtonStyle), {});
  RegisterEnumCaptions(VQ_TYPEINFO(TParameterType), {});
}

}  // namespace vq
