// The collection change notificator: system parameters to program-wide
// settings, the fiscal devices and register types the stations use, and the
// lock-on-edit switch of every collection.
#include <gtest/gtest.h>

#include "collection_fixture.h"
#include "core/log_capture.h"
#include "core/text/charsets.h"
#include "domain/menu/prices.h"
#include "domain/model/codes.h"
#include "domain/settings/filters.h"
#include "domain/settings/parameters.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "domain/sync/collnotify.h"
#include "domain_fixture.h"
#include "kernel/errorkernel.h"
#include "rtl/scopeguard.h"

namespace vq::test {
namespace {

class CollNotifyTest : public DomainFixture {
 protected:
  CollNotifyTest() {
    params_ = RegisterLoaded<TParameters>(78, "PARAMETERS");
    stations_ = RegisterLoaded<TCashesList>(kStationsRefNo, "CASHES");
    groups_ = RegisterLoaded<TCashGroups>(kCashGroupsRefNo, "CASHGROUPS");
    saved_ = DataLanguageSettings();
  }
  ~CollNotifyTest() override {
    FreeCollChangesNotificator();
    DoneWorkModClient();
    ResetParamFollowingSettings();
    SetDataLanguageSettings(saved_);
    ErrorKernel().Reset();
  }
  TParameter* Param(int32_t ident, int32_t value, const std::string& text = "") {
    auto* p = params_->Find<TParameter>(ident);
    if (p == nullptr) p = static_cast<TParameter*>(params_->CreateItem(ident));
    p->FShortValue = value;
    p->FStringValue = dynstr255(text);
    return p;
  }
  TCashConfig* AddConfig(TCashConfList& list, const std::string& file, int32_t modClass) {
    TCashConfig* c = list.Add(file, 1, list.GetCount());
    c->FModClass = modClass;
    return c;
  }

  TParameters* params_ = nullptr;
  TCashesList* stations_ = nullptr;
  TCashGroups* groups_ = nullptr;
  TDataLanguageSettings saved_;
};

TEST_F(CollNotifyTest, TheMainCharsetIsLoggedOnlyWhenItChanges) {
  auto log = std::make_shared<LogCapture>();
  ErrorKernel().SetLogFileInterface(0, log);
  TDataLanguageSettings start;
  start.MainCharset = 204;
  SetDataLanguageSettings(start);
  TVQ7CollChangesNotificator* n = CreateCollChangesNotificator();
  EXPECT_EQ(CreateCollChangesNotificator(), n);
  Param(82, 238);
  Param(83, 161);
  Param(4, 0x419);
  n->ApplySystemParameters(82);
  EXPECT_EQ(log->Count("Main charset changed from 204 to 238"), 1);
  EXPECT_EQ(DataLanguageSettings().MainCharset, 238);
  // Only the parameter named is applied.
  EXPECT_EQ(DataLanguageSettings().AltCharset, 0);
  n->ApplySystemParameters(82);
  EXPECT_EQ(log->Count("Main charset changed"), 1);
  ApplyAllSystemParameters();
  EXPECT_EQ(DataLanguageSettings().AltCharset, 161);
  EXPECT_EQ(DataLanguageSettings().MainLangId, 0x419u);
  ErrorKernel().SetLogFileInterface(0, nullptr);
}

TEST_F(CollNotifyTest, SystemParametersSetTheSettingsOthersRead) {
  int posted = 0;
  PostCommonDataMessageHook.Set([&] { ++posted; });
  TVQ7CollChangesNotificator* n = CreateCollChangesNotificator();
  Param(248, 0);
  Param(249, 1);
  Param(250, 0);
  Param(241, 0, "\\\\images");
  Param(274, 1);
  Param(160, 500);
  TCodeUniverse* universe = CodeController().RegisterUniverse({30}, nullptr, "things", false, "ExtCode");
  SetPriceCalculationsOn(true);
  ScopeExit calculations([] { SetPriceCalculationsOn(true); });
  n->ApplySystemParameters(-1);
  EXPECT_FALSE(PriceCalculationsOn()) << "parameter 274 switches price calculations off";
  EXPECT_EQ(universe->HighCode, 500);
  const TParamFollowingSettings& s = ParamFollowingSettings();
  EXPECT_EQ(s.EnabledPriceCalcKinds, 0x7F & ~(1 << 3) & ~(1 << 6));
  EXPECT_FALSE(n->PriceRuleSwitch(1));
  EXPECT_FALSE(n->PriceRuleSwitch(2));
  EXPECT_TRUE(n->PriceRuleSwitch(3));
  EXPECT_TRUE(n->LargeImagePathGiven());
  EXPECT_TRUE(s.PriceCalcSwitchedOff);
  EXPECT_EQ(s.MemoFontName, "MS Sans Serif");  // parameter 297 missing: its default
  EXPECT_EQ(posted, 1);                        // for 112 or 10, once per pass
  // The price-calculation switch never comes back on here.
  Param(274, 0);
  n->ApplySystemParameters(274);
  EXPECT_TRUE(s.PriceCalcSwitchedOff);
  EXPECT_FALSE(PriceCalculationsOn());
  n->ApplySystemParameters(10);
  EXPECT_EQ(posted, 2);
  Param(160, -1);
  n->ApplySystemParameters(160);
  EXPECT_EQ(universe->HighCode, INT32_MAX);
}

TEST_F(CollNotifyTest, TheFiscalDevicesOfStationsAndGroupsAreCollected) {
  TWModDescList* modules = GetWorkModDescList(false);
  auto* descript = new TWModDescript;
  descript->FFileName = "ATOL.DLL";
  descript->FModIdent = 1;
  auto* typeNum = static_cast<TWModParameter*>(descript->GetParams()->CreateItem(4));
  typeNum->FParName = "#RO#FiscRegTypeNum";
  typeNum->FParType = 1;
  typeNum->FDefInt = 6;
  modules->AddSorted(descript);

  auto* station = static_cast<TCashStation*>(stations_->CreateItem(1));
  AddConfig(*station->ConfigList, "unifr.dll", 1200)->GetParams()->Obtain(2)->FValInt = 5;
  AddConfig(*station->ConfigList, "UNIFR.DLL", 1100)->GetParams()->Obtain(2)->FValInt = 9;  // not a fiscal class
  AddConfig(*station->ConfigList, "ATOL.DLL", 1190)->GetParams()->Obtain(4)->FValInt = 3;
  auto* group = static_cast<TCashGroup*>(groups_->CreateItem(1));
  AddConfig(*group->ConfigList, "ATOL.DLL", 2120);  // the default type, 6

  TVQ7CollChangesNotificator* n = CreateCollChangesNotificator();
  n->RebuildFiscalDevices();
  EXPECT_TRUE(n->IsFiscalDeviceUsed(5));
  EXPECT_FALSE(n->IsFiscalDeviceUsed(9));
  EXPECT_FALSE(n->IsFiscRegTypeUsed(4));  // type 3 is never recorded
  EXPECT_TRUE(n->IsFiscRegTypeUsed(7));   // type 6
  EXPECT_FALSE(n->IsFiscRegTypeUsed(0));
  EXPECT_FALSE(n->IsFiscRegTypeUsed(9));

  station->ConfigList->FindByFileName("ATOL.DLL", -1)->GetParams()->Obtain(4)->FValInt = 0;
  n->RebuildFiscalDevices();
  EXPECT_TRUE(n->IsFiscRegTypeUsed(1));
  station->ConfigList->FindByFileName("ATOL.DLL", -1)->GetParams()->Obtain(4)->FValInt = 256;
  EXPECT_THROW(n->RebuildFiscalDevices(), ERangeError);
}

TEST_F(CollNotifyTest, LockOnEditChangesOnlyCollectionsThatDiffer) {
  TVQ7CollChangesNotificator* n = CreateCollChangesNotificator();
  stations_->SetLockOnEdit(true);
  Param(236, 0);
  n->ApplySystemParameters(236);  // the current mode: nothing changes
  EXPECT_TRUE(stations_->GetLockOnEdit());
  EXPECT_FALSE(groups_->GetLockOnEdit());
  Param(236, 1);
  n->ApplySystemParameters(236);
  EXPECT_TRUE(n->GetLockOnEdit());
  EXPECT_TRUE(groups_->GetLockOnEdit());
  EXPECT_TRUE(params_->GetLockOnEdit());
  EXPECT_TRUE(stations_->GetLockOnEdit());
}

TEST_F(CollNotifyTest, AChangedUsageOutdatesTheCollectionsThatDependOnItsTarget) {
  auto* filters = RegisterLoaded<TFilters>(kFiltersRefNo, "FILTERS");
  auto* filter = static_cast<TFilter*>(filters->CreateItem(1));
  filter->FFilterType = ftPriceType;  // applies to price types (19); prices (21) depend on them
  auto* other = static_cast<TFilter*>(filters->CreateItem(2));
  other->FFilterType = ftKbdLayouts;
  TTestNamedCollection* prices = NewCollection(21, "PRICES");
  TTestNamedCollection* details = NewCollection(7, "TRADEGROUPDETAILS");
  const uint32_t pricesBefore = prices->GetVersionValue();
  const uint32_t detailsBefore = details->GetVersionValue();
  TVQ7CollChangesNotificator* n = CreateCollChangesNotificator();
  n->FilterChanged(1);
  EXPECT_EQ(prices->GetVersionValue(), pricesBefore + 1);
  EXPECT_EQ(details->GetVersionValue(), detailsBefore);
  n->FilterChanged(2);
  n->FilterChanged(99);
  EXPECT_EQ(prices->GetVersionValue(), pricesBefore + 1);
}

TEST_F(CollNotifyTest, HandlersFollowTheWatchedCollectionsUntilTheNotificatorGoes) {
  CreateCollChangesNotificator();
  Param(83, 177);
  params_->NotifyAfter(83, params_->Find(83), 0, nullptr, 0, nUpdated);
  EXPECT_EQ(DataLanguageSettings().AltCharset, 177);
  FreeCollChangesNotificator();
  Param(83, 178);
  params_->NotifyAfter(83, nullptr, 0, nullptr, 0, nUpdated);
  EXPECT_EQ(DataLanguageSettings().AltCharset, 177);
}

}  // namespace
}  // namespace vq::test
