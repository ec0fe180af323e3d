// The VQCHECK namespace: the check model as scripts see it (the current
// order and check item, the visit with its orders, sessions, dishes and
// guests, the order's custom properties), the parameter objects of the
// usage-rule scripts, and functions that change a check on a cash station
// (nothing here) or count sales, discounts and operations by asking the
// reference server. Runs on the thread of the script.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "script/namespaces.h"

namespace vq {
class TOrder;
class TCheckItem;
}  // namespace vq

namespace vq::script {

class TCheckNameSpace : public TCommonScriptsNamespace {
  VQ_OBJECT(TCheckNameSpace, TCommonScriptsNamespace)

 public:
  TClassPropertyAccessProxy* NewPropertyProxy() override;
  void GetRequiredNamespaces(TArrayOfClass& required) override;
  void RegisterCompileTimeTypes(TScriptEngine& engine) override;
  void RegisterRuntimeClasses(TScriptEngine& engine) override;
  void RegisterCompileTimeFunctions(TScriptEngine& engine) override;
  void BindRuntimeObjects(TScriptEngine& engine) override;

  // The host's current order; null when it has none.
  TOrder* CurrentOrder();
  bool Valid() { return CurrentOrder() != nullptr; }
  // The first line of the current order's sessions, null at any missing link.
  TCheckItem* CurrentCheckItem();

  // The counts the reference server keeps, by one checked remote call each
  // with the short time-out. The quantity is in units (2500 thousandths: 2.5)
  // as the engine's fixed-point number.
  int64_t DishSoldQuantityFixed(int32_t dish, int32_t intfID, const std::string& cardCode);
  int32_t DiscountCount(int32_t discount, int32_t intfID, const std::string& cardCode, bool nonZeroOnly);
  // 0 without a current order, with no remote call.
  int32_t OperationCount(int32_t operation);

  // Where the current order comes from: the station interface unless set.
  std::function<TOrder*()> CurrentOrderSource;

  int32_t Tag = 0;
  std::string StrTag;

 private:
  // The namespace's class with its properties and functions.
  void DeclareSelf(TScriptEngine& engine);
  // The script-only members of the check-model classes.
  void DeclareMembers(TScriptEngine& engine);
};

TCheckNameSpace& CheckNameSpace();

}  // namespace vq::script
