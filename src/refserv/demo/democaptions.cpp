// The demo's class infos name every item class a window shows: its singular
// and plural caption, so tabs, titles and messages never read a class name.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "domain/meta/classinfos.h"
#include "refserv/demo/demodata.h"
#include "refserv/demo/demoitem.h"

namespace vq {

namespace {

struct TDemoCaption {
  const char* Singular;
  const char* Plural;
};

// The caption of a collection's own item class, by the collection's table.
const std::map<std::string, TDemoCaption>& TableCaptions() {
  static const std::map<std::string, TDemoCaption> captions{
      {"REFLINKS", {"Reference link", "Reference links"}},
      {"PERIODS", {"Period", "Periods"}},
      {"PERIODDETAILS", {"Period detail", "Period details"}},
      {"RIGHTGROUPS", {"Rights group", "Rights groups"}},
      {"RIGHTS", {"Right", "Rights"}},
      {"TRADEGROUPS", {"Trade group", "Trade groups"}},
      {"TRADEGROUPDETAILS", {"Trade group entry", "Trade group entries"}},
      {"KURSES", {"Course", "Courses"}},
      {"PERIODGROUPS", {"Period group", "Period groups"}},
      {"FISCDEVZRKEYS", {"Fiscal device key", "Fiscal device keys"}},
      {"MODIGROUPS", {"Modifier group", "Modifier groups"}},
      {"MODISCHEMES", {"Modifier scheme", "Modifier schemes"}},
      {"PRICECONSTANTS", {"Price constant", "Price constants"}},
      {"FORMS", {"Form", "Forms"}},
      {"FUNCTIONKEYGROUPS", {"Function key group", "Function key groups"}},
      {"FUNCTIONKEYS", {"Function key", "Function keys"}},
      {"SELECTORHIERARHIES", {"Selector hierarchy", "Selector hierarchies"}},
      {"SELECTORGROUPS", {"Selector group", "Selector groups"}},
      {"SELECTORS", {"Selector", "Selectors"}},
      {"SELECTORDETAILS", {"Selector entry", "Selector entries"}},
      {"KBDLAYOUTS", {"Keyboard layout", "Keyboard layouts"}},
      {"FORMSCHEMES", {"Form scheme", "Form schemes"}},
      {"CHANGEABLEORDERTYPES", {"Order type", "Order types"}},
      {"TAXES", {"Tax", "Taxes"}},
      {"TAXPAYTYPES", {"Exemption", "Exemptions"}},
      {"TAXDISHTYPES", {"Fiscal group", "Fiscal groups"}},
      {"TAXRATES", {"Tax rate", "Tax rates"}},
      {"TAXDISHRULES", {"Fiscal group policy", "Fiscal group policies"}},
      {"TAXPAYRULES", {"Exemption policy", "Exemption policies"}},
      {"GENERATEDPROPGROUPS", {"Extended property group", "Extended property groups"}},
      {"ENUMSTYPESINFOS", {"Enumeration", "Enumerations"}},
      {"ENUMSTYPESDATAS", {"Enumeration value", "Enumeration values"}},
      {"IMAGELIST", {"Image", "Images"}},
      {"IMAGENODES", {"Image folder", "Image folders"}},
      {"UNCHANGEABLEORDERTYPES", {"Order category", "Order categories"}},
      {"MAKETSCHEMES", {"Printing scheme", "Printing schemes"}},
      {"MAKETSCHEMEDETAILS", {"Printing scheme entry", "Printing scheme entries"}},
      {"SERVICESCHEMES", {"Service scheme", "Service schemes"}},
      {"SERVICECHECKS", {"Service check", "Service checks"}},
      {"CURRENCYTYPES", {"Currency type", "Currency types"}},
      {"RATECLASSES", {"Rate class", "Rate classes"}},
      {"CURRENCIES", {"Currency", "Currencies"}},
      {"DEFAULTERTYPES", {"Defaulter type", "Defaulter types"}},
      {"TABLEGROUPS", {"Table type", "Table types"}},
      {"TABLES", {"Table", "Tables"}},
      {"HALLPLANS", {"Hall plan", "Hall plans"}},
      {"GUESTTYPES", {"Guest type", "Guest types"}},
      {"BONUSTYPES", {"Bonus type", "Bonus types"}},
      {"SERVINGPOSITIONS", {"Serving position", "Serving positions"}},
      {"LOCALRESTS", {"Local rest", "Local rests"}},
      {"ROLES", {"Role", "Roles"}},
      {"BRIGADES", {"Brigade", "Brigades"}},
      {"EMPLOYEES", {"Employee", "Employees"}},
      {"DISCOUNTTYPES", {"Discount type", "Discount types"}},
      {"DISCOUNTS", {"Discount or markup", "Discounts and markups"}},
      {"DISCOUNTDETAILS", {"Discount detail", "Discount details"}},
      {"DISCOUNTCOMPOSITIONS", {"Discount composition", "Discount compositions"}},
      {"CONSUMTYPES", {"Consumer type", "Consumer types"}},
      {"CONSUMATORS", {"Consumer", "Consumers"}},
      {"CASHES", {"Cash station", "Cash stations"}},
      {"DOCUMENTS", {"Document", "Documents"}},
      {"OPERATIONCLASSES", {"Operation class", "Operation classes"}},
      {"OPERATIONS", {"Operation", "Operations"}},
      {"KBDTYPES", {"Keyboard type", "Keyboard types"}},
      {"PARAMETERS", {"Parameter", "Parameters"}},
      {"FILTERS", {"Usage condition", "Usage conditions"}},
      {"PARAMETERHIERARHIES", {"Parameter group", "Parameter groups"}},
      {"AVAILABILITYSCHDLOCAL", {"Local availability", "Local availabilities"}},
      {"LOCALPRICES", {"Local price", "Local prices"}},
      {"SELECTORTYPES", {"Selector type", "Selector types"}},
      {"ALIASLANGUAGES", {"Inspector language", "Inspector languages"}},
      {"BANDEDPROPSRIGHTS", {"Band rights", "Band rights"}},
      {"ALIASES", {"Inspector setting", "Inspector settings"}},
      {"DELIVERYZONES", {"Delivery zone", "Delivery zones"}},
      {"PARAMETEREXCEPTIONS", {"Parameter exception", "Parameter exceptions"}},
      {"ORDERVOIDS", {"Order void", "Order voids"}},
      {"ENTITIES", {"Entity", "Entities"}},
      {"PRIVILEGEGROUPS", {"Privilege group", "Privilege groups"}},
      {"PRIVILEGES", {"Privilege", "Privileges"}},
      {"CLASSINFOGROUPS", {"Object type group", "Object type groups"}},
      {"CLASSINFOS", {"Object type", "Object types"}},
      {"CURRENCYFACEVALUES", {"Face value", "Face values"}},
      {"MCRALGORITHMS", {"Card reader algorithm", "Card reader algorithms"}},
      {"INPDEVTYPES", {"Input device type", "Input device types"}},
      {"ENTITYDETAILS", {"Entity detail", "Entity details"}},
      {"CHECKLISTITEMS", {"Checklist item", "Checklist items"}},
      {"REFTABLES", {"Reference table", "Reference tables"}},
      {"PERSONLIST", {"Person", "Persons"}},
      {"TASKSETTERS", {"Task setter", "Task setters"}},
      {"CLOCKRECS", {"Clock record", "Clock records"}},
      {"OLAPCUBESCHEMES", {"Cube scheme", "Cube schemes"}},
      {"OLAPCUBES", {"Cube", "Cubes"}},
      {"OLAPREPORTS", {"Report", "Reports"}},
      {"OLAPREPORTGROUPS", {"Report group", "Report groups"}},
      {"OLAPCUBEEXTENDEDFIELDS", {"Cube field", "Cube fields"}},
      {"EVENTLIST", {"Event", "Events"}},
      {"OLAPREPORTRIGHTS", {"Report right", "Report rights"}},
      {"EMPLOYEEGROUPS", {"Employee group", "Employee groups"}},
      {"EMPLOYEEGROUPDETAILS", {"Employee group member", "Employee group members"}},
      {"COLORSCHEMES", {"Colour scheme", "Colour schemes"}},
      {"COLORMAPPINGS", {"Colour mapping", "Colour mappings"}},
      {"RESTAURANTREGIONS", {"Region", "Regions"}},
      {"RESTAURANTCONCEPTS", {"Concept", "Concepts"}},
      {"RESTAURANTS", {"Restaurant", "Restaurants"}},
      {"PRINTERPURPOSES", {"Printer purpose", "Printer purposes"}},
      {"TARIFFDETAILS", {"Tariff", "Tariffs"}},
      {"WARNGROUPS", {"Warning group", "Warning groups"}},
      {"FISCDEVPARAMS", {"Fiscal device parameters", "Fiscal device parameters"}},
      {"SCRIPTS", {"Script", "Scripts"}},
      {"TARIFFICATIONTYPES", {"Tariffication type", "Tariffication types"}},
      {"DOSINGDEVICES", {"Dosing device", "Dosing devices"}},
      {"DEPOSITCOLLECTREASONS", {"Deposit or collection reason", "Deposit and collection reasons"}},
      {"EXTBASECONFIGS", {"External database", "External databases"}},
      {"SCRIPTTYPES", {"Script type", "Script types"}},
      {"FORMSCHEMECHILDS", {"Form scheme entry", "Form scheme entries"}},
      {"ENTRANCECARDTYPES", {"Entrance card type", "Entrance card types"}},
      {"REPORTINGSERVERS", {"Reporting server", "Reporting servers"}},
      {"REPORTSERVERGROUPS", {"Reporting server group", "Reporting server groups"}},
      {"DISPLAYRESOLUTIONS", {"Display resolution", "Display resolutions"}},
      {"DOCUMENTMAKETSCHEMELINKS", {"Document layout link", "Document layout links"}},
      {"DEVICEDRIVERS", {"Device driver", "Device drivers"}},
      {"GENERATEDPROPDATAS", {"Extended property value", "Extended property values"}},
      {"PRICECONSTANTTYPES", {"Price constant type", "Price constant types"}},
      {"BUSINESSPERIODS", {"Business period", "Business periods"}},
      {"CELLARBYCONFIGS", {"Warehouse configuration", "Warehouse configurations"}},
      {"TABLEATTRIBUTES", {"Table attribute", "Table attributes"}},
      {"PRICEVALUES", {"Price value", "Price values"}},
      {"SCHEDULEDREPORTS", {"Scheduled report", "Scheduled reports"}},
      {"SCHEDULEDREPORTRECIPIENTS", {"Report recipient", "Report recipients"}},
      {"CHECKLISTTYPES", {"Checklist type", "Checklist types"}},
      {"AWARDSPENALTIESGROUPS", {"Awards and penalties group", "Awards and penalties groups"}},
      {"FUNDSACCOUNTINGPLACES", {"Funds accounting place", "Funds accounting places"}},
      {"RESTAURANTFRANCHISES", {"Franchise", "Franchises"}},
      {"REFRESOURCES", {"Resource", "Resources"}},
      {"CHECKLISTS", {"Checklist", "Checklists"}},
      {"LINKEDSYSTEMSTYPES", {"Linked system type", "Linked system types"}},
      {"LINKEDSYSTEMSCONFS", {"Linked system", "Linked systems"}},
      {"AVAILABILITYSCHEDULES", {"Availability schedule", "Availability schedules"}},
      {"DISHGROUPS", {"Dish group", "Dish groups"}},
      {"EMPLOYEEROLES", {"Employee role", "Employee roles"}},
  };
  return captions;
}

// The classes of collections that hold several kinds of items (the usual
// dish is named by the info of its base class).
const std::map<std::string, TDemoCaption>& ClassCaptions() {
  static const std::map<std::string, TDemoCaption> captions{
      {"TVQ7MenuItemTarif", {"Tariff dish", "Tariff dishes"}},
      {"TVQ7MenuItemCombo", {"Combo dish", "Combo dishes"}},
      {"TCategListItemUsual", {"Category", "Categories"}},
      {"TCategListItemTarif", {"Tariff category", "Tariff categories"}},
      {"TClassification", {"Classification", "Classifications"}},
      {"TCategory", {"Classification group", "Classification groups"}},
      {"TModifierUsual", {"Modifier", "Modifiers"}},
      {"TModifierCombo", {"Combo modifier", "Combo modifiers"}},
      {"TModiGroupUsual", {"Modifier group", "Modifier groups"}},
      {"TModiGroupCombo", {"Combo group", "Combo groups"}},
      {"TModiSchemeUsual", {"Modifier scheme", "Modifier schemes"}},
      {"TModiSchemeCombo", {"Combo scheme", "Combo schemes"}},
      {"TModiSchemeDetailUsual", {"Scheme entry", "Scheme entries"}},
      {"TModiSchemeDetailCombo", {"Combo scheme entry", "Combo scheme entries"}},
      {"TPriceTypeUsual", {"Price type", "Price types"}},
      {"TPriceTypeCosts", {"Cost type", "Cost types"}},
      {"TPriceFormulaManual", {"Manual formula", "Manual formulas"}},
      {"TPriceFormulaDoCalc", {"Calculated formula", "Calculated formulas"}},
      {"TPriceFormulaConsts", {"Formula by constants", "Formulas by constants"}},
      {"TPriceUsual", {"Price", "Prices"}},
      {"TPriceCosts", {"Cost price", "Cost prices"}},
      {"TMaketText", {"Text layout", "Text layouts"}},
      {"TMaketGraph", {"Graphic layout", "Graphic layouts"}},
      {"TVQ7FormDetail", {"Form detail", "Form details"}},
      {"TVQ7NotesStore", {"Sticky note set", "Sticky note sets"}},
      {"TCashGroup", {"Cash group", "Cash groups"}},
      {"TCashGroupUsual", {"Cash server", "Cash servers"}},
      {"TCashGroupReserve", {"Reserve cash server", "Reserve cash servers"}},
      {"TVQ7Device", {"Device", "Devices"}},
      {"TVQ7Interface", {"Interface", "Interfaces"}},
      {"TVQ7CashDrawer", {"Cash drawer", "Cash drawers"}},
      {"TVQ7PrinterDev", {"Printer", "Printers"}},
      {"TVQ7RaterDev", {"Rater", "Raters"}},
      {"TVQ7DoserDev", {"Doser", "Dosers"}},
      {"TVQ7ScalesDev", {"Scales", "Scales"}},
      {"TRefGeneratedPropType", {"Extended property", "Extended properties"}},
      {"TOrderGeneratedPropType", {"Order extended property", "Order extended properties"}},
      {"TDeviceDataLookUpItem", {"Look-up entry", "Look-up entries"}},
      {"TDeviceDataBefSubsts", {"Input replacement", "Input replacements"}},
      {"TDeviceDataAftSubsts", {"Substitution", "Substitutions"}},
      {"TDeviceDataRIBarCode", {"Bar code", "Bar codes"}},
      {"TDeviceDataBlockList", {"Stop-list entry", "Stop-list entries"}},
      {"TFixedAwardType", {"Fixed award", "Fixed awards"}},
      {"TManualAwardType", {"Manual award", "Manual awards"}},
      {"TReceiptSumAwardType", {"Award by receipt sum", "Awards by receipt sum"}},
      {"TReceiptDishesQntAwardType", {"Award by dish count", "Awards by dish count"}},
      {"TWorkTimeAwardType", {"Award by work time", "Awards by work time"}},
      {"TWorkTimeShiftAwardType", {"Award by shift time", "Awards by shift time"}},
      {"TFixedPenaltyType", {"Fixed penalty", "Fixed penalties"}},
      {"TManualPenaltyType", {"Manual penalty", "Manual penalties"}},
      {"TLatenessPenaltyType", {"Lateness penalty", "Lateness penalties"}},
      {"TWorkTimePenaltyType", {"Penalty by work time", "Penalties by work time"}},
      {"TReceiptCountAwardType", {"Award by receipt count", "Awards by receipt count"}},
  };
  return captions;
}

}  // namespace

void BuildClassCaptionsDemo() {
  TReferentCollection* infos = CollectionByRefNo(kClassInfosRefNo);
  if (infos == nullptr) throw Exception("Demo data: class infos are not served");
  // Class-info idents keep the collection number in one byte.
  for (int32_t refNo = 1; refNo < 256 && refNo < int32_t(RefCollectionNames().size()); ++refNo) {
    const std::string& table = RefCollectionNames()[size_t(refNo)];
    TReferentCollection* c = table.empty() ? nullptr : CollectionByRefNo(refNo);
    if (c == nullptr) continue;
    std::vector<TClass> classes;
    c->CollectItemClasses(classes);
    std::set<TClass> seen;
    for (TClass cls : classes) {
      if (cls == nullptr || !seen.insert(cls).second) continue;
      const TDemoCaption* caption = nullptr;
      if (auto it = ClassCaptions().find(cls->ClassName()); it != ClassCaptions().end())
        caption = &it->second;
      else if (auto t = TableCaptions().find(table); t != TableCaptions().end() && cls == c->GetItemClass())
        caption = &t->second;
      if (caption == nullptr) continue;
      TClassInfoItem* info = FindClassInfo(cls);
      if (info == nullptr) {
        // The next free ident of the collection's item-class infos.
        int32_t ident = refNo * 256 + 1;
        while (ident < refNo * 256 + 255 && infos->FindItem(ident) != nullptr) ++ident;
        info = NewDemoItem<TClassInfoItem>(kClassInfosRefNo, ident);
        info->SetNameOfClass(String32(cls->ClassName()));
      } else {
        info->BeginEdit();
      }
      if (info->FUserName.Value().empty()) info->FUserName = dynstr040(caption->Singular);
      if (info->FUserPlName.Value().empty()) info->FUserPlName = dynstr040(caption->Plural);
      info->Post();
    }
  }
  // The collections a manager switches synchronisation flags over are
  // described as wholes too (the info of ident refNo x 256), as a chain's
  // database keeps them.
  const std::pair<const char*, TDemoCaption> wholes[] = {{"RESTAURANTS", {"Restaurant", "Restaurants"}},
                                                         {"RESTAURANTREGIONS", {"Region", "Regions"}},
                                                         {"RESTAURANTCONCEPTS", {"Concept", "Concepts"}},
                                                         {"RESTAURANTFRANCHISES", {"Franchise", "Franchises"}},
                                                         {"CASHGROUPS", {"Cash server", "Cash servers"}}};
  for (const auto& [table, caption] : wholes) {
    TReferentCollection* c = FindCollectionByName(table, false, false);
    if (c == nullptr || c->GetRefID() <= 0 || c->GetRefID() >= 256 || infos->FindItem(c->GetRefID() * 256)) continue;
    auto* info = NewDemoItem<TClassInfoItem>(kClassInfosRefNo, c->GetRefID() * 256);
    info->FUserName = dynstr040(caption.Singular);
    info->FUserPlName = dynstr040(caption.Plural);
    info->Post();
  }
}

}  // namespace vq
