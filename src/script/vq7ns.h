// The VQ7 namespace: the reference collections and their items, the
// station, its shift, the user's rights, the system parameters, the
// operations and the load of the halls, as scripts see them. The manager
// compiles and checks scripts with it; the functions of a running cash
// station answer fixed values here. Also the property proxy that shows
// scaled fixed-point amounts and quantities to scripts as numbers.
// Runs on the thread of the script; keeps no lock of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "script/namespaces.h"
#include "script/scripttypes.h"

namespace vq::script {

// The scale of a fixed-point type by name (TQuantity 1000, TMoney 100,
// TWeight 1000, TPercent 100, TRate 10000, and TDateTime 1 when asked);
// 0 for other names. Case-insensitive.
int64_t ScaledTypeFactor(std::string_view typeName, bool withDateTime);

// Converts the value of a scaled Int64 property after the engine read or
// wrote it: a read turns the stored integer in value into a script number; a
// write turns the engine's number (x 10^6) stored in the property into the
// scaled integer, truncated toward zero. Overflow raises EIntOverflow.
void ConvertScaledRead(TValue& value, int64_t factor);
void ConvertScaledWrite(TObject* instance, const TPropInfo* prop, int64_t factor);

class TTessaryItemsPropertyAccessProxy : public TClassPropertyAccessProxy {
 public:
  // The 17 tag and flag names scripts may write whatever the class's mode.
  static bool IsWritableName(std::string_view name);
  void AccessPropertyValue(TObject* instance, const TPropInfo* prop, bool& notHandled, int mode,
                           TValue& value) override;
  bool DescribeProperty(const TPropInfo* prop, std::string& scriptName, int& mode,
                        std::string& scriptTypeName) override;
};

// The error of Cash and CashGroup without a station.
inline constexpr int32_t kNoStationsError = 3521;

class TVQ7NameSpace : public TCommonScriptsNamespace {
  VQ_OBJECT(TVQ7NameSpace, TCommonScriptsNamespace)

 public:
  TVQ7NameSpace();
  ~TVQ7NameSpace() override;

  TClassPropertyAccessProxy* NewPropertyProxy() override { return new TTessaryItemsPropertyAccessProxy; }
  const TPropInfo* FindPropInfo(TClass cls, std::string_view name) override;
  void GetRequiredNamespaces(TArrayOfClass& required) override;
  void RegisterCompileTimeTypes(TScriptEngine& engine) override;
  void RegisterRuntimeClasses(TScriptEngine& engine) override;
  void RegisterCompileTimeFunctions(TScriptEngine& engine) override;
  void BindRuntimeObjects(TScriptEngine& engine) override;

  // The item classes of the collections 0 to 203 that exist, read-only,
  // with Ident and GetCategory bound.
  void DeclareItemClasses(TScriptEngine& engine);

  TCashUser* GetCashUser();
  TVQ7Parameters* GetParameters();
  TVQ7HallInfos* GetHallInfos();
  TVQCardInfo* GetCardInfo();
  // The first station of the stations collection, waiting for its load;
  // null when there is none.
  TObject* FindDefaultStation();
  // The default station, or error 3521 raised.
  TObject* GetCash();
  TObject* GetCashGroup();
  int32_t GetRestaurantCode();

  // Shared by every executor, unguarded as the cash station has it.
  static int32_t RetParam;
  int32_t Tag = 0;
  std::string StrTag;

 private:
  // The namespace's own class with its properties and functions.
  void DeclareSelf(TScriptEngine& engine);
  std::unique_ptr<TCashUser> cashUser_;
  std::unique_ptr<TVQ7Parameters> parameters_;
  std::unique_ptr<TVQ7HallInfos> hallInfos_;
  std::unique_ptr<TVQCardInfo> cardInfo_;
};

// Fills the hall infos from the hall plans (56) and the open visits (231):
// orders and guests per hall, seats of the hall's tables. Raises the load
// error of a missing collection and EIntOverflow on an overflowing sum.
void RecalcHallInfos(TVQ7HallInfos& infos);
TVQ7HallInfo* GetHallInfoByID(TVQ7HallInfos& infos, int32_t hallId);

// The default restaurant of the logged-in employee. Without one the code is 0
// and the names are empty.
struct TUserRestaurant {
  int32_t Code = 0;
  std::string Name, AltName;
  TObject* Item = nullptr;
};
TUserRestaurant UserRestaurant();

TVQ7NameSpace& VQ7NameSpace();

// StrToFloatDef, the date and time functions, the VQ7 script library, the
// number functions and the HTTP functions, in that order, into a compiler
// that does not take them from the namespaces; answers the engine given.
TScriptEngine& RegisterStandardScriptFunctions(TScriptEngine& engine);

}  // namespace vq::script
