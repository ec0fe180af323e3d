#include "domain/meta/reftables.h"

#include <array>
#include <string_view>

#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

struct TTableName {
  int32_t RefNo;
  const char* Name;
};

constexpr TTableName kTableNames[] = {
    {1, "REFLINKS"},
    {2, "PERIODS"},
    {3, "PERIODDETAILS"},
    {4, "RIGHTGROUPS"},
    {5, "RIGHTS"},
    {6, "TRADEGROUPS"},
    {7, "TRADEGROUPDETAILS"},
    {8, "CLASSIFICATORGROUPS"},
    {9, "KURSES"},
    {10, "MENUITEMS"},
    {11, "PERIODGROUPS"},
    {12, "FISCDEVZRKEYS"},
    {13, "CATEGLIST"},
    {14, "MODIFIERS"},
    {15, "MODIGROUPS"},
    {16, "MODISCHEMES"},
    {17, "MODISCHEMEDETAILS"},
    {18, "PRICECONSTANTS"},
    {19, "PRICETYPES"},
    {20, "PRICEFORMULAS"},
    {21, "PRICES"},
    {22, "FORMS"},
    {23, "FORMDETAILS"},
    {24, "FUNCTIONKEYGROUPS"},
    {25, "FUNCTIONKEYS"},
    {26, "SELECTORHIERARHIES"},
    {27, "SELECTORGROUPS"},
    {28, "SELECTORS"},
    {29, "SELECTORDETAILS"},
    {30, "KBDLAYOUTS"},
    {31, "FORMSCHEMES"},
    {32, "CHANGEABLEORDERTYPES"},
    {33, "TAXES"},
    {34, "TAXPAYTYPES"},
    {35, "TAXDISHTYPES"},
    {36, "TAXRATES"},
    {37, "TAXDISHRULES"},
    {38, "TAXPAYRULES"},
    {39, "GENERATEDPROPGROUPS"},
    {40, "ENUMSTYPESINFOS"},
    {41, "ENUMSTYPESDATAS"},
    {42, "IMAGELIST"},
    {43, "IMAGENODES"},
    {44, "UNCHANGEABLEORDERTYPES"},
    {45, "MAKETS"},
    {46, "MAKETSCHEMES"},
    {47, "MAKETSCHEMEDETAILS"},
    {48, "SERVICESCHEMES"},
    {49, "SERVICECHECKS"},
    {50, "CURRENCYTYPES"},
    {51, "RATECLASSES"},
    {52, "CURRENCIES"},
    {53, "DEFAULTERTYPES"},
    {54, "TABLEGROUPS"},
    {55, "TABLES"},
    {56, "HALLPLANS"},
    {57, "GUESTTYPES"},
    {58, "BONUSTYPES"},
    {59, "SERVINGPOSITIONS"},
    {60, "LOCALRESTS"},
    {61, "ROLES"},
    {62, "BRIGADES"},
    {63, "EMPLOYEES"},
    {64, "DISCOUNTTYPES"},
    {65, "DISCOUNTS"},
    {66, "DISCOUNTDETAILS"},
    {67, "DISCOUNTCOMPOSITIONS"},
    {68, "CONSUMTYPES"},
    {69, "CONSUMATORS"},
    {70, "DEVICES"},
    {71, "CASHES"},
    {72, "DOCUMENTS"},
    {73, "OPERATIONCLASSES"},
    {74, "OPERATIONS"},
    {76, "KBDTYPES"},
    {77, "SELECTORTYPEVSTRADEOBJ"},
    {78, "PARAMETERS"},
    {79, "FILTERS"},
    {80, "PARAMETERHIERARHIES"},
    {81, "AVAILABILITYSCHDLOCAL"},
    {82, "LOCALPRICES"},
    {83, "SELECTORTYPES"},
    {84, "ALIASLANGUAGES"},
    {85, "BANDEDPROPSRIGHTS"},
    {86, "ALIASES"},
    {87, "DELIVERYZONES"},
    {89, "PARAMETEREXCEPTIONS"},
    {90, "ORDERVOIDS"},
    {91, "ENTITIES"},
    {92, "PRIVILEGEGROUPS"},
    {93, "PRIVILEGES"},
    {94, "CASHGROUPS"},
    {95, "CLASSINFOGROUPS"},
    {96, "CLASSINFOS"},
    {97, "CURRENCYFACEVALUES"},
    {98, "MCRALGORITHMS"},
    {99, "INPDEVTYPES"},
    {100, "ENTITYDETAILS"},
    {101, "CHECKLISTITEMS"},
    {102, "REFTABLES"},
    {103, "PERSONLIST"},
    {104, "TASKSETTERS"},
    {105, "CLOCKRECS"},
    {122, "CHECKTABLES"},
    {123, "OLAPCUBESCHEMES"},
    {124, "OLAPCUBES"},
    {125, "OLAPREPORTS"},
    {126, "OLAPREPORTGROUPS"},
    {127, "OLAPCUBEEXTENDEDFIELDS"},
    {128, "CASHREPORTDETAILS"},
    {129, "EVENTLIST"},
    {130, "OLAPREPORTRIGHTS"},
    {131, "EMPLOYEEGROUPS"},
    {132, "EMPLOYEEGROUPDETAILS"},
    {133, "COLORSCHEMES"},
    {134, "COLORMAPPINGS"},
    {135, "RESTAURANTREGIONS"},
    {136, "RESTAURANTCONCEPTS"},
    {137, "RESTAURANTS"},
    {138, "PRINTERPURPOSES"},
    {140, "TARIFFDETAILS"},
    {141, "WARNGROUPS"},
    {142, "FISCDEVPARAMS"},
    {143, "SCRIPTS"},
    {144, "TARIFFICATIONTYPES"},
    {145, "DOSINGDEVICES"},
    {146, "DEPOSITCOLLECTREASONS"},
    {147, "EXTBASECONFIGS"},
    {148, "SCRIPTTYPES"},
    {149, "FORMSCHEMECHILDS"},
    {150, "ENTRANCECARDTYPES"},
    {151, "OLAPCUBEFIELDSDETAILS"},
    {152, "REPORTINGSERVERS"},
    {153, "OLAPCUBESTATUSES"},
    {154, "GLOBALSHIFTSTATS"},
    {159, "REPORTSERVERGROUPS"},
    {160, "DISPLAYRESOLUTIONS"},
    {161, "DEVICEDATALOOKUPITEMS"},
    {162, "DOCUMENTMAKETSCHEMELINKS"},
    {163, "DEVICEDRIVERS"},
    {164, "GENERATEDPROPTYPES"},
    {165, "GENERATEDPROPDATAS"},
    {167, "PRICECONSTANTTYPES"},
    {168, "BUSINESSPERIODS"},
    {169, "CELLARBYCONFIGS"},
    {170, "CASHSERVDATASTATUSES"},
    {171, "TABLEATTRIBUTES"},
    {172, "SYNCDATAS"},
    {173, "REPORTSERVERSYNCITEMS"},
    {174, "PRICEVALUES"},
    {175, "SCHEDULEDREPORTS"},
    {176, "SCHEDULEDREPORTRECIPIENTS"},
    {177, "CHECKLISTTYPES"},
    {178, "AWARDSPENALTIESTYPES"},
    {179, "BASEDIALECT"},
    {180, "FUNDSACCOUNTINGPLACES"},
    {181, "CUBEDIALECTS"},
    {182, "RESTAURANTFRANCHISES"},
    {183, "REFRESOURCES"},
    {185, "AWARDSPENALTIESGROUPS"},
    {195, "CHECKLISTS"},
    {196, "LINKEDSYSTEMSTYPES"},
    {197, "LINKEDSYSTEMSCONFS"},
    {198, "AVAILABILITYSCHEDULES"},
    {199, "EVENTSLOGS"},
    {200, "VQ7LOGLOGBOOKITEMS"},
    {202, "DISHGROUPS"},
    {203, "EMPLOYEEROLES"},
    {230, "GLOBALSHIFTS"},
    {231, "VISITS"},
    {250, "ACTIVITY"},
};
static_assert(std::size(kTableNames) == 171);

struct TTradeObjRow {
  const char* ItemClass;
  int32_t RefNo;
  TTradeObj Parent;
};

constexpr TTradeObjRow kTradeObjs[] = {
    {"", 0, toNone},
    {"TCategory", 8, toNone},
    {"TModiGroupUsual", 15, toNone},
    {"TModifierUsual", 14, toModiGroup},
    {"TVQ7MenuItemUsual", 10, toClassifGroup},
    {"TConsumator", 69, toNone},
    {"", 0, toNone},
    {"TSelector", 28, toNone},
    {"Tvq7Table", 55, toNone},
    {"THallPlan", 56, toNone},
    {"TVQ7FunctionKey", 25, toNone},
    {"TUnchangeableOrderType", 44, toNone},
    {"TChangeableOrderType", 32, toNone},
    {"TCurrencyType", 50, toNone},
    {"TCurrency", 52, toCurrencyType},
    {"TMaketSchemeDetail", 47, toNone},
    {"TGuestsType", 57, toNone},
    {"TDiscountType", 64, toNone},
    {"TDiscount", 65, toDiscountType},
    {"TOrderVoid", 90, toNone},
    {"TCategListItemUsual", 13, toNone},
    {"TEmployee", 63, toNone},
    {"TKurs", 9, toNone},
    {"TModiGroupCombo", 15, toNone},
    {"TVQ7MenuItemCombo", 10, toNone},
    {"TVQ7MenuItemTarif", 10, toNone},
    {"TModifierCombo", 14, toModiGroupCombo},
    {"TModiScheme", 16, toNone},
};
static_assert(std::size(kTradeObjs) == toModiScheme + 1);

std::string WithoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

}  // namespace

void FillRefTableNames() {
  auto& names = RefCollectionNames();
  names.fill("");
  for (const TTableName& t : kTableNames) names[std::size_t(t.RefNo)] = UpperCase(t.Name);
}

int RefTableNamesCount() { return static_cast<int>(std::size(kTableNames)); }

int32_t TradeObjRefNo(TTradeObj kind) { return kTradeObjs[kind].RefNo; }
const char* TradeObjItemClassName(TTradeObj kind) { return kTradeObjs[kind].ItemClass; }
TTradeObj TradeObjParentKind(TTradeObj kind) { return kTradeObjs[kind].Parent; }

// --- links

int16_t TRefLink::GetTable() const {
  if (Ident & (1 << 23)) throw ERangeError("Range check error");
  return int16_t((Ident >> 8) & 0xFFFF);
}

void TRefLink::SetTableNames(const std::string& value) { FTableNames = WithoutBlanks(value); }

VQ_BEGIN_CLASS(TRefLink)
VQ_PROP(Table, &Self::GetTable, nullptr).Stored(false);
VQ_PROP(NumInTable, &Self::GetNumInTable, nullptr).Stored(false);
VQ_PROP(TableNames, &Self::FTableNames, &Self::SetTableNames);
VQ_PROP(LinkTable, &Self::FLinkTable, &Self::FLinkTable);
VQ_PROP(LinkNames, &Self::FLinkNames, &Self::FLinkNames);
VQ_PROP(LinkAlias, &Self::FLinkAlias, &Self::FLinkAlias);
VQ_PROP(LinkItemParentID, &Self::FLinkItemParentID, &Self::FLinkItemParentID);
VQ_PROP(LinkItemDataClass, &Self::FLinkItemDataClass, &Self::FLinkItemDataClass);
VQ_END_CLASS

TRefLinks::TRefLinks() : TReferentCollection(TRefLink::StaticClass(), 64, 64) {}

TRefLink* TRefLinks::GetLink(int32_t index) const {
  return index >= 0 && index < GetCount() ? static_cast<TRefLink*>(GetItem(index)) : nullptr;
}

int32_t TRefLinks::FindFirstOfTable(int32_t refNo) const {
  for (int32_t n = 0; n <= 5; ++n) {
    int32_t index = IndexOfIdent(MakeRefLinkIdent(refNo, n));
    if (index >= 0) return index;
  }
  return -1;
}

TRefLink* TRefLinks::FindLink(int32_t refNo, const std::string& propName) const {
  std::string name = WithoutBlanks(propName);
  if (name.find(',') == std::string::npos) {
    std::size_t caret = name.find('^');
    if (caret != std::string::npos) name.resize(caret + 1);
  }
  int32_t first = FindFirstOfTable(refNo);
  if (first < 0) return nullptr;
  for (int32_t i = first; i < GetCount(); ++i) {
    TRefLink* link = GetLink(i);
    if (link->GetTable() != refNo) break;
    if (SameText(link->FTableNames, name)) return link;
  }
  return nullptr;
}

TRefLink* TRefLinks::FindLinkTo(int32_t refNo, int32_t target) const {
  int32_t first = FindFirstOfTable(refNo);
  if (first < 0) return nullptr;
  for (int32_t i = first; i < GetCount(); ++i) {
    TRefLink* link = GetLink(i);
    if (link->GetTable() != refNo) break;
    if (link->FLinkTable == target) return link;
  }
  return nullptr;
}

namespace {

TRefLinks* LinkCatalogue() { return ObjectAs<TRefLinks>(CollectionByRefNo(kRefLinksRefNo)); }

}  // namespace

int32_t TRefLinks::GetLinkedRefNo(const std::string& collectionName, const std::string& propName) {
  TRefLinks* links = LinkCatalogue();
  TReferentCollection* c = FindCollectionByName(collectionName, false, false);
  TRefLink* link = links && c ? links->FindLink(c->GetRefID(), propName) : nullptr;
  return link ? link->FLinkTable : 0;
}

std::string TRefLinks::GetLinkedTableName(const std::string& collectionName, const std::string& propName) {
  int32_t refNo = GetLinkedRefNo(collectionName, propName);
  return refNo > 0 && refNo < kRefNoCount ? RefCollectionNames()[std::size_t(refNo)] : std::string();
}

VQ_BEGIN_CLASS(TRefLinks)
VQ_END_CLASS

int CollectLinksToCollection(int32_t refNo, TRefLinkInfos& infos) {
  infos.clear();
  TRefLinks* links = LinkCatalogue();
  if (!links) return 0;
  for (int32_t i = 0; i < links->GetCount(); ++i) {
    TRefLink* link = links->GetLink(i);
    if (link->FLinkTable == refNo && CollectionByRefNo(link->GetTable()))
      infos.push_back({link->GetTable(), link->FTableNames});
  }
  return static_cast<int>(infos.size());
}

int CollectLinksFromCollection(int32_t refNo, TRefLinkInfos& infos) {
  infos.clear();
  TRefLinks* links = LinkCatalogue();
  int32_t first = links ? links->FindFirstOfTable(refNo) : -1;
  if (first < 0) return 0;
  for (int32_t i = first; i < links->GetCount(); ++i) {
    TRefLink* link = links->GetLink(i);
    if (link->GetTable() != refNo) break;
    infos.push_back({link->FLinkTable, link->FTableNames});
  }
  return static_cast<int>(infos.size());
}

std::string GetRefItemCaption(int32_t refNo, int32_t ident, bool alternative) {
  if (refNo == 0 || ident == 0) return {};
  TReferentCollection* c = CollectionByRefNo(refNo);
  if (!c) return {};
  if (!c->IsLoaded()) return "id=" + std::to_string(ident);
  TReferentItem* item = c->FindItemWait(ident, true);
  return item ? item->GetCaption(alternative) : std::string();
}

void InitReferenceTables() {
  FillRefTableNames();
  ReferringPropsHook.Set([](int32_t refNo, TRefLinkInfos& infos, bool fromCollection) {
    return fromCollection ? CollectLinksFromCollection(refNo, infos) : CollectLinksToCollection(refNo, infos);
  });
}

}  // namespace vq
