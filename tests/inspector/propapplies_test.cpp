// The applicability rule, row by row of its table.
#include <gtest/gtest.h>

#include <memory>

#include "domain/staff/manuser.h"
#include "inspector/base/propapplies.h"
#include "refs/items/referent.h"
#include "rtl/object.h"

namespace vq::test {
namespace {

// Sets a published property from its text: enumerations by name, sets as
// "[a,b]", other ordinals as numbers.
void Put(TObject* o, const std::string& name, const std::string& value) {
  const TPropInfo* p = o->ClassType()->FindProperty(name);
  ASSERT_NE(p, nullptr) << o->ClassName() << "." << name;
  if (p->Kind == tkEnumeration && !(value == "0" || value == "1"))
    SetEnumProp(o, p, value);
  else if (p->Kind == tkSet)
    SetSetProp(o, p, value);
  else if (p->Family == TValueFamily::String)
    SetStrProp(o, p, value);
  else
    SetInt64Prop(o, p, StrToInt64(value));
}

struct Case {
  const char* cls;
  int ident;
  const char* prop;
  std::vector<std::pair<const char*, const char*>> values;
  bool applies;
};

TEST(PropertyApplies, EveryRow) {
  // The logged-in user 7 in role 3, with privilege 7 but not 8 nor 1.
  CurrentManUser().FIdent = 7;
  CurrentManUser().FRole = 3;
  CurrentManUser().GetPrivileges()->Include(7);
  const Case cases[] = {
      {"TDiscount", 1, "CombineWithAnyDisc", {}, true},
      {"TDiscount", 1, "CombineWithAnyDisc", {{"Mode", "dmMarkup"}}, false},
      {"TDiscount", 1, "CombineWithAnyDisc", {{"AllowMultiple", "1"}}, false},
      {"TDiscount", 1, "OnDish", {{"Mode", "dmMarkup"}}, true},
      {"TDiscount", 1, "OnDish", {{"Mode", "dmMarkup"}, {"ChargeMenuItem", "5"}}, false},
      {"TDiscount", 1, "OnDish", {{"Mode", "dmDiscount"}, {"ChargeMenuItem", "5"}}, true},
      {"TDiscount", 1, "ChargeMenuItem", {{"DiscountObjectType", "dotUndistrMarkup"}}, true},
      {"TDiscount", 1, "maxamount", {{"AllowMultiple", "1"}}, false},
      {"TDiscount", 1, "MaxPercent", {}, true},
      {"TCurrency", 1, "Discount", {{"BasicCurrency", "1"}}, false},
      {"TCurrency", 1, "Discount", {}, true},
      {"TCurrency", 1, "ExtraInfoNeeded", {{"MInterface", "3"}}, false},
      {"TCurrency", 1, "UseComboCategory", {}, false},                        // no currency type
      {"TCurrency", 1, "RestrictChangeOnThisInPay", {{"Group", "2"}}, true},  // no currency type
      {"TCurrency", 1, "Group", {{"AllowPrepays", "1"}}, false},
      {"TCurrency", 1, "Group", {{"AllowPrepays", "1"}, {"Group", "2"}}, true},
      {"TCurrency", 1, "InterfaceRequired", {}, true},  // no restaurant names it
      {"TVQ7MenuItem", 1, "ScaleCoef", {{"PriceMode", "pmPerPiece"}}, false},
      {"TVQ7MenuItem", 1, "ScaleCoef", {{"PriceMode", "pmPerUnitOfWeight"}}, true},
      {"TVQ7MenuItem", 1, "PortionName", {{"PriceMode", "pmPerUnitOfWeight"}}, false},
      {"TVQ7MenuItem", 1, "AltPortion", {{"PriceMode", "pmPerDose"}}, true},
      {"TVQ7MenuItem", 1, "Name", {{"PriceMode", "pmPerUnitOfWeight"}}, true},
      {"TModifier", 1, "AddToName", {{"SaveInCheck", "0"}}, false},
      {"TModifier", 1, "ReplaceName", {{"SaveInCheck", "1"}}, true},
      {"TModiSchemeDetail", 1, "DefaultModifier", {{"Flags", "[msoDownLimited]"}}, true},
      {"TModiSchemeDetail", 1, "DefaultModifier", {{"Flags", "[]"}}, false},
      {"TModiSchemeDetail", 1, "ReplaceDefModifier", {{"Flags", "[msoDownLimited]"}}, false},
      {"TModiSchemeDetail", 1, "ReplaceDefModifier", {{"Flags", "[msoDownLimited]"}, {"DefaultModifier", "4"}}, true},
      {"TParameter", 1, "Anything", {{"AccessLevel", "7"}}, true},
      {"TParameter", 1, "Anything", {{"AccessLevel", "8"}}, false},
      {"TFilter", 1, "Anything", {{"FilterType", "ftUOT"}}, true},  // not in a collection: no default
      {"TVQ7FormDetail", 1, "Charset", {{"AutoTranslate", "1"}}, false},
      {"TVQ7FormDetail", 1, "Charset", {}, true},
      {"TEmployee", 7, "Status", {}, false},
      {"TEmployee", 8, "Status", {}, true},
      {"TEmployee", 7, "Groups^3", {}, true},
      {"TKurs", 1, "AllowTimes", {{"Draft", "1"}}, false},
      {"TKurs", 1, "Draft", {{"AllowTimes", "1"}}, false},
      {"TKurs", 1, "DelayCooking", {{"Manually", "0"}}, false},
      {"TKurs", 1, "DelayCooking", {{"Manually", "1"}}, true},
      {"TPriceFormula", 1, "ClearPrice", {{"Scope", "fsModifier"}}, false},
      {"TPriceFormula", 1, "DiscMarkup", {{"Scope", "fsModiGroup"}}, false},
      {"TPriceFormula", 1, "Formula", {{"pfCalcType", "pfctScript"}}, true},
      {"TVQ7Restaurant", 1, "Code", {}, false},  // privilege 1 lacking
      {"Tvq7OlapCube", 1, "Periodicity", {{"CubePurpose", "caReferencesData"}}, false},
      {"Tvq7OlapCube", 1, "NextTime", {{"CubePurpose", "caReportData"}}, true},
      {"Tvq7OlapCube", 1, "SourceType", {}, false},  // no group in the classifier
      {"Tvq7OlapCube", 1, "SQLScript", {}, false},
      {"Tvq7OlapCube", 1, "AutoFieldsOnCategory", {}, false},
      {"TPeriodDetail", 1, "ConsiderMonth", {{"DateFlags", "[dfStartDate,dfEndDate]"}}, true},
      {"TPeriodDetail", 1, "ConsiderYear", {{"DateFlags", "[dfStartDate]"}}, false},
      {"TTariffDetail", 1, "TariffDetailCOT", {}, true},  // not in a collection: no default
      {"TTariffDetail", 1, "TariffSwitchOff", {}, false},
      {"TTariffDetail", 1, "TariffSwitchOff", {{"TariffDetailPeriod", "3"}}, true},
      {"TTariffDetail", 1, "TariffSwitchOff", {{"TariffDetailMaxDuration", "3"}, {"LinkedTariffId", "2"}}, false},
      {"TTariffDetail", 1, "Price", {{"LinkedTariffId", "2"}}, false},
      {"TTariffDetail", 1, "Price", {}, true},
      {"TMaketSchemeDetail", 1, "RepParams", {}, false},  // no document
      {"TVQ7Operation", 915, "LinkedScript", {}, true},
      {"TVQ7Operation", 1015, "LinkedScript", {}, true},
      {"TVQ7Operation", 921, "LinkedScript", {}, false},
      {"TVQ7Operation", 1, "MustBeReconfirmed", {{"AccessControl", "0"}}, false},
      {"TVQ7Operation", 1, "OperatorConfirmation", {{"AccessControl", "1"}}, true},
      {"TRole", 3, "Privileges", {}, false},
      {"TRole", 4, "Privileges", {}, true},
      {"TRole", 4, "Reports", {{"OvalisPreset", "pmOvalis"}}, false},
      {"TRole", 3, "Reports", {}, true},
      {"TClassificatorGroup", 5, "UseInReports", {}, true},
      {"TClassificatorGroup", 0, "UseInReports", {}, false},  // parameter 116 reads 0
  };
  for (const Case& c : cases) {
    TClass cls = GetClass(c.cls);
    ASSERT_NE(cls, nullptr) << c.cls;
    try {
      std::unique_ptr<TObject> item = cls->Create();
      if (auto* ref = ObjectAs<TReferentItem>(item.get())) ref->Create(c.ident);
      for (auto [name, value] : c.values) Put(item.get(), name, value);
      EXPECT_EQ(PropertyApplies(c.prop, item.get()), c.applies) << c.cls << " " << c.ident << " " << c.prop;
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.cls << " " << c.prop << ": " << e.what();
    }
  }
  EXPECT_FALSE(PropertyApplies("Name", nullptr));
}

TEST(PropertyApplies, TheTableNamesWhatTheDomainPublishes) {
  int count = 0;
  const TPropertyApplyRuleInfo* rules = PropertyApplyRules(count);
  ASSERT_GT(count, 30);
  for (int i = 0; i < count; ++i) {
    TClass cls = GetClass(rules[i].ClassName);
    ASSERT_NE(cls, nullptr) << rules[i].ClassName;
    for (const char* list : {rules[i].Reads}) {
      std::string names = list;
      size_t start = 0;
      while (start < names.size()) {
        const size_t comma = std::min(names.find(',', start), names.size());
        const std::string name = names.substr(start, comma - start);
        EXPECT_NE(cls->FindProperty(name), nullptr) << rules[i].ClassName << "." << name;
        start = comma + 1;
      }
    }
  }
}

}  // namespace
}  // namespace vq::test
