// The warehouse side of the demo chain: a configuration per warehouse
// version and a cost price type for each, so the cost import has something
// to choose from. The version 4 type keeps two stores and one commodity
// group, the version 5 type two commodity groups.
#include "domain/halls/restaurants.h"
#include "domain/menu/prices.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "refserv/demo/demoitem.h"
#include "rtl/sysutils.h"

namespace vq {

void BuildWarehouseDemo() {
  const struct {
    int32_t Ident;
    const char* Name;
    TCellarbyVersion Version;
  } configs[] = {{kDemoWarehouse4Config, "Store warehouse", cbv4}, {kDemoWarehouse5Config, "Central warehouse", cbv5}};
  for (const auto& c : configs) {
    auto* config = NewDemoItem<TCellarbyConfig>(kCellarbyConfigsRefNo, c.Ident);
    config->SetName(dynstr040(c.Name));
    config->FCellarbyServ = "warehouse.local";
    config->FCellarbyVersion = c.Version;
    config->SetStatus(rsActive);
    config->Post();
  }
  const struct {
    int32_t Ident;
    const char* Name;
    int32_t Config;
    const char* Stores;
    const char* Groups;
  } types[] = {
      {kDemoWarehouse4Costs, "Costs from the store warehouse", kDemoWarehouse4Config, "\"Main store\" BAR", "FOOD"},
      {kDemoWarehouse5Costs, "Costs from the central warehouse", kDemoWarehouse5Config, "", "FOOD,DRINKS"},
  };
  for (const auto& t : types) {
    auto* type = NewDemoItem<TPriceTypeCosts>(kPriceTypesRefNo, t.Ident);
    type->SetName(dynstr040(t.Name));
    type->FCBSettingsLink = TLinkToCellarbyConfig(t.Config);
    type->FCBCellarby = t.Stores;
    type->FCBCommodityGroup = t.Groups;
    type->SetStatus(rsActive);
    type->Post();
  }
}

}  // namespace vq
