#include "refedit/forms/refforms.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "core/text/strlstut.h"
#include "domain/halls/keyboards.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain/menu/tradegroups.h"
#include "domain/meta/classinfos.h"
#include "domain/model/itemsof.h"
#include "domain/model/propread.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/money/shifts.h"
#include "domain/olap/olapitems.h"
#include "domain/periphery/scripts.h"
#include "domain/settings/parameters.h"
#include "domain/staff/awards.h"
#include "domain/staff/employees.h"
#include "domain/stations/devices.h"
#include "inspector/domainrows/designeditors.h"
#include "refedit/commands/menuimport.h"
#include "refedit/forms/cashscreenforms.h"
#include "refedit/forms/logconfigform.h"
#include "refedit/forms/lookupforms.h"
#include "refedit/forms/mcrforms.h"
#include "refedit/forms/notesforms.h"
#include "refedit/forms/parametersform.h"
#include "refedit/forms/periodsform.h"
#include "refedit/forms/pricetypesform.h"
#include "refedit/forms/printforms.h"
#include "refedit/forms/restchildforms.h"
#include "refedit/forms/tgobjects.h"
#include "refedit/forms/tradegroupsform.h"
#include "refedit/tools/xmlexchangeform.h"
#include "refedit/transfer/clipboard.h"
#include "refedit/tree/classtree.h"
#include "refedit/usage/filtersform.h"
#include "refedit/window/editoptions.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refedittypes.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/object.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {
namespace {

using RFD = TRefFormData;

// The discounts, their details and types, as both discount editors list them.
constexpr char kDiscountEditorClasses[] =
    "TDiscountUsual,TDiscountMarkup,TDiscountUndistributedMarkup,TDiscountPayment,TDiscountDetail,TDiscountType";

// Forms that consist of set-up only (their small rules come with the forms
// that need them). Captions are the English texts the editor translates.
constexpr TRefFormRow kRefFormRows[] = {
    {"TfmRights", "Rights", 12, RFD::Classifier, 4, rfFlatTree, ""},
    {"TfmMenuGroups", "Menu Groups", 36, RFD::Coll, 13, 0, ""},
    {"TfmCourses", "Courses", 5, RFD::Coll, 9, rfItemsSeqImage, "", 0, "TfmFilterCourses", "TKurs", ""},
    {"TfmPriceConstants", "Price Constants", 15, RFD::Classifier, 167, 0, ""},
    {"TfmModiSchemes", "Modifier Schemes", 3, RFD::Classifier, 16, rfItemsSeqImage,
     "TModiSchemeUsual,TModiSchemeUsualContainer,TModiSchemeDetailUsual,TModiGroupUsual"},
    {"TfmModifierSchemesCombo", "Combo Schemes", 3, RFD::Classifier, 16, rfItemsSeqImage,
     "TModiSchemeCombo,TModiSchemeComboContainer,TModiSchemeDetailCombo,TModiGroupCombo"},
    {"TfmModifierSchemesUsualOnly", "Modifier Schemes", 3, RFD::Coll, 16, 0, "TModiSchemeUsual"},
    {"TfmModifierSchemesComboOnly", "Combo Schemes", 3, RFD::Coll, 16, 0, "TModiSchemeCombo"},
    {"TfmBrigades", "Brigades", 26, RFD::Coll, 62, 0, ""},
    {"TfmCellarbyConfigurations", "CB Database Configurations", -1, RFD::Coll, 169, 0, ""},
    {"TfmCheckListTypes", "Checklist Types", -1, RFD::Classifier, 177, 0, "", 0, "TfmFilterCheckListItems",
     "TCheckListRefItem", ""},
    {"TfmCheckLists", "Checklist Holder items", -1, RFD::Classifier, 195, 0, ""},
    {"TfmCheckListItems", "Checklist items", -1, RFD::Coll, 101, 0, ""},
    {"TfmOrderCategories", "Order Categories", 7, RFD::Coll, 44, 0, "", 0, "TfmFilterOrderCategories",
     "TUnchangeableOrderType", ""},
    {"TfmGuestTypes", "Guest Types", 19, RFD::Coll, 57, 0, ""},
    {"TfmOrderVoids", "Order Voids", 16, RFD::Coll, 90, 0, ""},
    {"TfmDepositCollectReasons", "Reasons of deposit/collect money", -1, RFD::Coll, 146, rfKeepImage, ""},
    {"TfmRateClasses", "Rate Classes", 27, RFD::Coll, 51, 0, ""},
    {"TfmTaxes", "Taxes", 30, RFD::Classifier, 33, rfOverviewOff | rfFlatTree | rfGroupsSeqImage | rfNoMove, ""},
    {"TfmFiscalGroups", "Fiscal Groups", 31, RFD::Classifier, 35, rfOverviewOff | rfFlatTree | rfNoMove, ""},
    {"TfmExemptions", "Exemptions", 32, RFD::Classifier, 34, rfOverviewOff | rfFlatTree | rfNoMove, ""},
    {"TfmKeyboards", "Keyboards and Layouts", 40, RFD::Classifier, 76, rfFlatTree, "", 0, "TfmFilterKeyboards",
     "TKBDType", "TKbdLayout"},
    {"TfmReportRights", "Object Privileges", 48, RFD::Coll, 130, 0, ""},
    {"TfmBonuses", "Bonus Types", 37, RFD::Coll, 58, 0, ""},
    {"TfmDefaulters", "Defaulter Types", 38, RFD::Coll, 53, 0, ""},
    {"TfmScripts", "Scripts", -1, RFD::Classifier, 148, 0, ""},
    {"TfmEmployeeGroups", "Employee Groups", 53, RFD::Classifier, 131, rfFlatTree, ""},
    {"TfmColorSchemes", "Color Schemes", 54, RFD::Coll, 133, 0, "", 0, "TfmFilterColorSchemes", "TVQ7ColorScheme", ""},
    {"TfmBusinessPeriods", "Business Periods", -1, RFD::Coll, 168, 0, "", 0, "TfmFilterBusinessPeriods",
     "TBusinessPeriod", ""},
    {"TfmRegions", "Regions", -1, RFD::Coll, 135, 0, ""},
    {"TfmConceptions", "Conceptions", -1, RFD::Coll, 136, 0, ""},
    {"TfmTariffs", "Tariffs", 56, RFD::Classifier, 13, 0, "TCategListItemTarif,TVQ7MenuItemTarif,TTariffDetail"},
    {"TfmPrinterPurposes", "Printer Purposes", -1, RFD::Coll, 138, 0, ""},
    {"TfmTarificationTypes", "Tariffication Types", -1, RFD::Coll, 144, 0, ""},
    {"TfmDosingDevices", "Dosing Devices", 59, RFD::Classifier, 70, 0, "TVQ7DoserDev,TDosingDevice"},
    {"TfmEntranceCardTypes", "Entrance Card Types", -1, RFD::Coll, 150, 0, ""},
    {"TfmReportingServers", "Reporting Servers", -1, RFD::Coll, 152, 0, ""},
    {"TfmTableAttributes", "Table Attributes", -1, RFD::Collections, 171, 0, ""},
    {"TfmScheduledReports", "Scheduled Reports", 65, RFD::Collections, 175, 0, ""},
    {"TfmAwardsPenaltiesTypes", "Awards / Penalties", 66, RFD::Collections, 178, 0,
     "TFixedAwardType,TManualAwardType,TReceiptSumAwardType,TReceiptDishesQntAwardType,TWorkTimeAwardType,"
     "TWorkTimeShiftAwardType,TFixedPenaltyType,TManualPenaltyType,TLatenessPenaltyType,TWorkTimePenaltyType,"
     "TReceiptCountAwardType",
     0, "TfmFltAwardsPenalties", "TAwardsPenaltiesType", ""},
    {"TfmFundsAccountingPlaces", "Type of funds accounting places", 67, RFD::Collections, 180, 0, ""},
    {"TfmRestaurantFranchises", "Franchisees", -1, RFD::Collections, 182, 0, ""},
    {"TfmDeliveryZones", "Delivery zones", -1, RFD::Collections, 87, 0, ""},
    {"TfmEnumsTypesInfos", "Enumeration Properties", -1, RFD::Classifier, 40, rfHideRoot, ""},
    {"TfmDisplayresolutions", "Display resolutions", -1, RFD::Collections, 160, 0, ""},
    {"TfmEventLog", "Event log", -1, RFD::Coll, 199, 0, ""},
    {"TfmFiscDevTypes", "Fiscal devices", -1, RFD::Coll, 142, 0, ""},
    {"TfmLocalRests", "Local rests", -1, RFD::Coll, 60, 0, ""},
    {"TfmEntities", "Entities", -1, RFD::Classifier, 91, 0, ""},
    {"TfmEntityDetails", "Entity Details", -1, RFD::Coll, 100, 0, ""},
    {"TfmEventList", "Event list items", -1, RFD::Coll, 129, 0, ""},
    {"TfmExtendedProps", "Extended Properties", -1, RFD::Classifier, 39, 0, ""},
    // The goods editors (their trade-group filter comes with their base form).
    {"TfmCategEdit", "Menu", 0, RFD::Classifier, 13, 0, "TVQ7MenuItemUsual,TVQ7MenuItemCombo,TCategListItemUsual", 2},
    {"TfmGroupEdit", "Menu Classifications", 1, RFD::Classifier, 8, rfOverviewOff,
     "TVQ7MenuItemUsual,TVQ7MenuItemCombo,TVQ7MenuItemTarif,TClassification,TCategory", 2},
    {"TfmConsumators", "Consumators", 10, RFD::Classifier, 68, 0, ""},
    {"TfmModifiers", "Modifiers", 2, RFD::Classifier, 15, 0, "TModiGroupUsual,TModiGroupUsualContainer,TModifierUsual"},
    {"TfmModiGroups", "Groups of Modifiers", 22, RFD::Coll, 15, 0, "TModiGroupUsual"},
    {"TfmModifiersGroupsCombo", "Combo Groups", 2, RFD::Classifier, 15, 0,
     "TModiGroupCombo,TModiGroupComboContainer,TModifierCombo"},
    {"TfmModifierGroupComboItems", "Combo Groups", 2, RFD::Coll, 15, 0, "TModiGroupCombo"},
    {"TfmCurrencies", "Currencies", 8, RFD::Classifier, 50, 0, ""},
    {"TfmCurrencyTypes", "Currency Types", 23, RFD::Coll, 50, 0, ""},
    {"TfmOrderTypes", "Order Types", 6, RFD::Coll, 32, 0, ""},
    {"TfmCategories", "Classifications", 1, RFD::Classifier, 8, rfFlatTree, "", 1},
    {"TfmTradeGroups", "Trade Groups", 20, RFD::Classifier, 6, rfOverviewOff, "", 0, "TfmFilterTradeGroups",
     "TTradeGroup", ""},
    {"TfmPriceTypes", "Price Types", 4, RFD::Classifier, 19, rfFlatTree,
     "TPriceTypeUsual,TPriceFormulaDoCalc,TPriceFormulaManual,TPriceFormulaConsts", 0, "TfmFilterPriceTypes",
     "TPriceType", ""},
    {"TfmCostTypes", "Self-Cost Types", -1, RFD::Coll, 19, 0, "TPriceTypeCosts"},
    {"TfmTables", "Table Types", 34, RFD::Classifier, 54, rfFlatTree | rfShowRoot, ""},
    {"TfmDocuments", "Documents and Layouts", 41, RFD::Classifier, 72, rfHideRoot,
     "TMaketText,TMaketGraph,TVQ7Document,Tvq7OlapCube,Tvq7CashReportDetail"},
    {"TfmPrintingSchemes", "Printing Schemes", 42, RFD::Classifier, 46, 0, "", 0, "TfmFilterDocuments", "TMaketScheme",
     ""},
    {"TfmSelectors", "Selectors", 13, RFD::Classifier, 26, rfHideRoot, "", 0, "TfmFilterSelectors",
     "TSelectorGroup,TSelector,TSelectorHierarhy", ""},
    {"TfmFunctionKeys", "Function Keys", 39, RFD::Classifier, 24, 0, ""},
    {"TfmCashForms", "Forms", 28, RFD::Classifier, 22, rfHideRoot, "TVQ7Form,TVQ7FormDetail"},
    {"TfmFormSchemes", "Form Schemes", 52, RFD::Classifier, 31, 0, "", 0, "TfmFilterForms", "TFormScheme", ""},
    {"TfmLogConfig", "Log Configuration", 46, RFD::Classifier, 95, rfFlatTree, ""},
    {"TfmClassInfos", "", -1, RFD::Classifier, 95, 0, ""},
    {"TfmMcsAlgorithms", "MCR Algorithms", 50, RFD::Coll, 98, 0, ""},
    {"TfmLookUpItemsBlockLists", "Stop List", 62, RFD::Coll, 161, 0, "TDeviceDataBlockList"},
    {"TfmLookUpItemsBefProcess", "Input Data Replacements", 60, RFD::Coll, 161, 0, "TDeviceDataBefSubsts"},
    {"TfmParameters", "Parameters", 11, RFD::Classifier, 80, rfHideRoot, "", 0, "TfmFilterParameters", "TParameter",
     "TParameterException"},
    {"TfmLinkedSystemsTypes", "Plugins configurations", -1, RFD::Classifier, 196, rfHideRoot,
     "TLinkedSystemsType,TLinkedSystemsConf"},
    // The money editors: discounts under their types, and the compositions.
    {"TfmDiscounts", "Discounts and Markups", 9, RFD::Classifier, 64, 0, kDiscountEditorClasses},
    {"TfmDiscountTypes", "Discount Types", 24, RFD::Coll, 64, 0, kDiscountEditorClasses},
    {"TfmDiscCompositions", "Discount Compositions", 14, RFD::Coll, 67, 0, ""},
    {"TfmOperations", "Operations", 25, RFD::Classifier, 73, 0, ""},
    {"TfmInterfaces", "Interfaces", 45, RFD::Coll, 70, 0, ""},
    {"TfmRepGroups", "Report Groups", 47, RFD::ClassifierNoWait, 126, 0, ""},
    {"TfmExtBaseConfigs", "External Database Configurations", -1, RFD::Coll, 147, rfKeepImage, ""},
    {"TfmCommonShifts", "Common Shifts", -1, RFD::Coll, 230, 0, ""},
    {"TfmAwardsPenaltiesGroups", "Awards / Penalties", 66, RFD::Classifier, 185, 0,
     "TAwardPenaltyGroup,"
     "TFixedAwardType,TManualAwardType,TReceiptSumAwardType,TReceiptDishesQntAwardType,TWorkTimeAwardType,"
     "TWorkTimeShiftAwardType,TFixedPenaltyType,TManualPenaltyType,TLatenessPenaltyType,TWorkTimePenaltyType,"
     "TReceiptCountAwardType",
     0, "TfmFltAwardsPenalties", "TAwardsPenaltiesType", ""},
};
constexpr size_t kRefFormRowCount = std::size(kRefFormRows);

constexpr TRefFormRegistration kRefFormRegs[] = {
    {"TfmCategEdit", "TVQ7MenuItemUsual,TVQ7MenuItemCombo", 7},
    {"TfmMenuGroups", "TCategListItem,TCategListItemUsual,TCategListItemTarif", 7},
    {"TfmConsumators", "TConsumator,TConsumType", 7},
    {"TfmRights", "TRightGroup,TRight", 7},
    {"TfmModiGroups", "TModiGroupUsual", 7},
    {"TfmModifiers", "TModifierUsual", 7},
    {"TfmCategories", "TClassificatorGroup,TCategory", 7},
    {"TfmCourses", "TKurs", 7},
    {"TfmPriceConstants", "TPriceConstant", 7},
    {"TfmModifiersGroupsCombo", "TModifierCombo", 7},
    {"TfmModifierGroupComboItems", "TModiGroupCombo", 7},
    {"TfmPriceTypes", "TPriceTypeUsual", 7},
    {"TfmEmployees", "TEmployee,TRole", 7},
    {"TfmModifierSchemesUsualOnly", "TModiSchemeUsual", 7},
    {"TfmBrigades", "TBrigade", 7},
    {"TfmCostTypes", "TPriceTypeCosts", 7},
    {"TfmCellarbyConfigurations", "TCellarbyConfig", 7},
    {"TfmRestaurantsServingPositions", "TServingPosition", 7},
    {"TfmCheckListTypes", "TCheckListType", 7},
    {"TfmCheckLists", "TCheckListRefItem", 7},
    {"TfmCheckListItems", "TCheckListItemRefItem", 7},
    {"TfmOrderTypes", "TChangeableOrderType", 7},
    {"TfmOrderCategories", "TUnchangeableOrderType", 7},
    {"TfmGuestTypes", "TGuestsType", 7},
    {"TfmOrderVoids", "TOrderVoid", 7},
    {"TfmDepositCollectReasons", "TDepositCollectReason", 7},
    {"TfmCurrencies", "TCurrency", 7},
    {"TfmCurrencyTypes", "TCurrencyType", 7},
    {"TfmRateClasses", "TRateClass", 7},
    {"TfmTaxes", "TVQ7Tax", 7},
    {"TfmFiscalGroups", "TTaxDishType", 7},
    {"TfmExemptions", "TTaxPayType", 7},
    {"TfmParameters", "TParameter,TParameterHierarhy,TParameterException", 7},
    {"TfmMcsAlgorithms", "TMcrAlgorithm", 7},
    {"TfmTables", "Tvq7Table", 5},
    {"TfmHallPlans", "THallPlan", 7},
    {"TfmHallPlansTables", "Tvq7Table", 2},
    {"TfmFunctionKeys", "TVQ7FunctionKey,TVQ7FunctionKeyGroup", 7},
    {"TfmKeyboards", "TKBDType,TKbdLayout", 7},
    {"TfmServiceCheckes", "TServiceScheme,TServiceCheck", 7},
    {"TfmDocuments", "TVQ7Document,TMaket,TMaketText,TMaketGraph", 7},
    {"TfmPrintingSchemes", "TMaketScheme,TMaketSchemeDetail", 7},
    {"TfmCashForms", "TVQ7Form", 7},
    {"TfmSelectors", "TSelectorHierarhy,TSelectorGroup,TSelector", 7},
    {"TfmLogConfig", "TClassInfoGroup", 7},
    {"TfmPeriods", "TPeriod,TPeriodDetail", 7},
    {"TfmOperations", "TVQ7Operation,TVQ7OperationClass", 7},
    {"TfmReportRights", "Tvq7AccessObjectRight", 7},
    {"TfmBonuses", "TBonusType", 7},
    {"TfmDefaulters", "TDefaulterType", 7},
    {"TfmScripts", "TVQ7PasScript,TVQ7PasScriptType", 7},
    {"TfmFormSchemes", "TFormScheme", 7},
    {"TfmStickyNotes", "TVQ7NotesStore", 7},
    {"TfmTariffs", "TVQ7MenuItemTarif", 7},
    {"TfmTarificationTypes", "TTarifficationType", 7},
    {"TfmModifierSchemesComboOnly", "TModiSchemeCombo", 7},
    {"TfmTradeGroups", "TTradeGroup", 7},
    {"TfmTableAttributes", "TTableAttribute", 7},
    {"TfmScheduledReports", "TScheduledReport", 7},
    {"TfmAwardsPenaltiesGroups", "TAwardPenaltyGroup", 7},
    {"TfmAwardsPenaltiesTypes",
     "TFixedAwardType,TManualAwardType,TReceiptSumAwardType,TReceiptDishesQntAwardType,TWorkTimeAwardType,"
     "TWorkTimeShiftAwardType,TFixedPenaltyType,TManualPenaltyType,TLatenessPenaltyType,TWorkTimePenaltyType,"
     "TReceiptCountAwardType",
     7},
    {"TfmFundsAccountingPlaces", "TFundsAccountingPlace", 7},
    {"TfmRestaurantFranchises", "TRestaurantFranchise", 7},
    {"TfmDeliveryZones", "TDeliveryZone", 7},
    {"TfmDisplayresolutions", "TDisplayResolution", 7},
    {"TfmEventLog", "TEventLogData", 7},
    {"TfmFiscDevTypes", "TFiscDevParams", 7},
    {"TfmEntities", "TEntityRefItem", 7},
    {"TfmEntityDetails", "TEntityDetailsRefItem", 7},
    {"TfmEventList", "TEventListRefItem", 7},
    {"TfmExtendedProps", "TGeneratedPropType", 7},
    // The domain's class-info items are TClassInfoItem: TClassInfo names the runtime's class record.
    {"TfmClassInfos", "TClassInfoItem", 7},
    {"TfmDiscounts", "TDiscount,TDiscountUsual,TDiscountMarkup,TDiscountUndistributedMarkup,TDiscountPayment", 7},
    {"TfmDiscountTypes", "TDiscountType", 7},
    {"TfmDiscCompositions", "TDiscountComposition", 7},
};

std::vector<TClass> RefFormClassesOf(std::string_view list) {
  std::vector<TClass> classes;
  for (const std::string& name : SplitClassNames(list))
    if (TClass cls = GetClass(name)) classes.push_back(cls);
  return classes;
}

void DeclareUsageOf(TfmRefEdit& form, const TRefFormRow& row) {
  if (row.UsageForm[0] == '\0') return;
  const std::string title =
      row.UsageTitleClass[0] == '\0' ? std::string() : GetClassCaptionPlural(GetClass(row.UsageTitleClass));
  form.SetUsageForm(FindUsageFormClass(row.UsageForm), RefFormClassesOf(row.UsageClasses), title);
}

// The generic form: everything it does comes from its row.
// A form built from its row, over the editor base it needs.
template <class Base>
class TRowFormOf : public Base {
 public:
  TRowFormOf(TUserDialogs& dialogs, const TRefFormRow& row)
      : Base(dialogs), row_(row), filter_(RefFormClassesOf(row.ClassFilter)) {}
  std::string FormClassName() const override { return row_.Name; }

  void InitForm() override {
    switch (row_.Data) {
      case RFD::Coll:
        this->SetCollectionNo(row_.RefNo);
        break;
      case RFD::Classifier:
        this->SetClassifier(GetCollectionByRefNo(row_.RefNo, true, true));
        break;
      case RFD::ClassifierNoWait:
        this->SetClassifier(CollectionByRefNo(row_.RefNo));
        break;
      case RFD::Collections:
        this->SetCollections({GetCollectionByRefNo(row_.RefNo, true, true)});
        break;
    }
    if (TvqClassTree* tree = this->Tree()) {
      tree->Rule().ItemClasses = filter_;
      if (row_.Options & rfFlatTree) tree->Rule().FlatTree = true;
      if (row_.TreeDepth > 0) tree->Rule().TreeDepth = row_.TreeDepth;
    }
    DeclareUsageOf(*this, row_);
    Base::InitForm();
    if (TvqClassTree* tree = this->Tree(); tree && (row_.Options & (rfHideRoot | rfShowRoot))) {
      tree->SetShowRoot((row_.Options & rfShowRoot) != 0);
      tree->drawTreeItems();
    }
  }

  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    if (row_.Caption[0] == '\0') {
      Base::GetCaptionInfo(caption, imageIndex);
      return;
    }
    caption = row_.Caption;
    if (!(row_.Options & rfKeepImage)) imageIndex = row_.Image;
  }

 protected:
  // A form whose class filter depends on the program's settings sets it before InitForm.
  void SetClassFilter(std::string_view list) { filter_ = RefFormClassesOf(list); }

 private:
  bool InFilter(TClass cls) const { return std::find(filter_.begin(), filter_.end(), cls) != filter_.end(); }

  const TRefFormRow& row_;
  std::vector<TClass> filter_;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TRowFormOf, typename Base::TRules> {
   public:
    using TFormRules<TRowFormOf, typename Base::TRules>::TFormRules;
    using TFormRules<TRowFormOf, typename Base::TRules>::form_;

    // Without a tree the class filter decides here what is listed and made.
    bool ItemVisible(TReferentItem* item) override {
      return Base::TRules::ItemVisible(item) &&
             (form_.Tree() != nullptr || form_.filter_.empty() || form_.InFilter(item->GetRealClass()));
    }
    int GetHeaderImageIndex(int kind) override {
      if ((kind == 1 && (form_.row_.Options & rfGroupsSeqImage)) ||
          (kind == 2 && (form_.row_.Options & rfItemsSeqImage)))
        return 2;
      return Base::TRules::GetHeaderImageIndex(kind);
    }
    bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override {
      return !(form_.row_.Options & rfNoMove) && Base::TRules::AllowMoveItem(item, parent, flag, newParent);
    }
    // A collection's own class may be the base of the filtered ones (loaded
    // dishes are TVQ7MenuItem, their real class TVQ7MenuItemUsual): the add
    // commands then make the filtered classes.
    bool CollectionAllowAdd(TReferentCollection* collection, TClass cls) override {
      if (form_.filter_.empty() || cls == nullptr || form_.InFilter(cls)) return true;
      return std::any_of(form_.filter_.begin(), form_.filter_.end(), [cls](TClass f) { return f->InheritsFrom(cls); });
    }
  };

 private:
  TRules rules_{*this};
};

using TfmRowForm = TRowFormOf<TfmRefEdit>;

// Linked-system types: the template mark and the copy origin are kept by the
// program, not typed by the user.
class TfmLinkedSystemsTypes : public TfmRowForm {
 public:
  using TfmRowForm::TfmRowForm;
  // Marked once when made, so a redraw never changes a stored item.
  TReferentItem* CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner, TReferentItem* source,
                               int32_t key) override {
    TReferentItem* item = TfmRowForm::CreateNewItem(collection, cls, owner, source, key);
    MarkLinkedSystemsTemplate(item, owner);
    return item;
  }

 private:
  static bool IsLinkedSystemsHiddenProp(const std::string& name) {
    return SameText(name, "isTemplate") || SameText(name, "CopiedFrom");
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmLinkedSystemsTypes, TfmRowForm::TRules> {
   public:
    using TFormRules<TfmLinkedSystemsTypes, TfmRowForm::TRules>::TFormRules;

    bool ShowProperty(const std::string& name) override {
      return !IsLinkedSystemsHiddenProp(name) && TfmRowForm::TRules::ShowProperty(name);
    }
    bool AllowEditProperty(const std::string& name) override {
      return !IsLinkedSystemsHiddenProp(name) && TfmRowForm::TRules::AllowEditProperty(name);
    }
  };

 private:
  TRules rules_{*this};
};

// The goods and payment editors that look through a trade group.
constexpr std::string_view kTradeGroupForms[] = {"TfmCategEdit",
                                                 "TfmGroupEdit",
                                                 "TfmConsumators",
                                                 "TfmModifiers",
                                                 "TfmModiGroups",
                                                 "TfmModifiersGroupsCombo",
                                                 "TfmModifierGroupComboItems",
                                                 "TfmCurrencies",
                                                 "TfmCurrencyTypes",
                                                 "TfmOrderTypes",
                                                 "TfmDiscounts",
                                                 "TfmDiscountTypes"};

using TfmTGRowForm = TRowFormOf<TfmRefTGObjects>;

// Currencies: copies go anywhere; a currency moves only between types of
// the same format, and a new one starts with its type's fiscal settings.
class TfmCurrencies : public TfmTGRowForm {
 public:
  using TfmTGRowForm::TfmTGRowForm;
  TReferentItem* CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner, TReferentItem* source,
                               int32_t key) override {
    TReferentItem* item = TfmTGRowForm::CreateNewItem(collection, cls, owner, source, key);
    auto* currency = ObjectAs<TCurrency>(item);
    auto* type = ObjectAs<TCurrencyType>(owner);
    auto* original = ObjectAs<TCurrency>(source);
    const bool copyInType = original != nullptr && type != nullptr && original->FParent.Value() == type->GetIdent();
    if (currency != nullptr && type != nullptr && !copyInType) {
      currency->FFiscRegUnfiscType = type->FFiscRegUnfiscType;
      currency->FFiscRegPayType[0] = type->FFiscRegPayType1;
      currency->FFiscRegPayType[1] = type->FFiscRegPayType2;
      currency->FFiscRegPayType[2] = type->FFiscRegPayType3;
    }
    return item;
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmCurrencies, TfmTGRowForm::TRules> {
   public:
    using TFormRules<TfmCurrencies, TfmTGRowForm::TRules>::TFormRules;

    bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override {
      if (!TfmTGRowForm::TRules::AllowMoveItem(item, parent, flag, newParent)) return false;
      if (flag == 1 || ObjectAs<TCurrency>(item) == nullptr) return true;
      auto* from = ObjectAs<TCurrencyType>(parent);
      auto* to = ObjectAs<TCurrencyType>(newParent);
      return from != nullptr && to != nullptr && from->FCurrencyFormat == to->FCurrencyFormat;
    }
  };

 private:
  TRules rules_{*this};
};

// The menu and modifier editors: an item not yet stored has its prices
// recalculated whenever a change redraws it, so its price rows follow its
// group and kind while the user fills it in.
class TfmPricedGoods : public TfmTGRowForm {
 public:
  TfmPricedGoods(TUserDialogs& dialogs, const TRefFormRow& row) : TfmTGRowForm(dialogs, row) {}

 protected:
 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmPricedGoods, TfmTGRowForm::TRules> {
   public:
    using TFormRules<TfmPricedGoods, TfmTGRowForm::TRules>::TFormRules;

    void ItemRedrawn(TReferentCollection* collection, TReferentItem* item) override {
      IRefEditRowPolicy::ItemRedrawn(collection, item);
      if (item != nullptr && item->HasFlag(TReferentItem::rfNew) && item->GetCollection() != nullptr)
        RecalcObjectPricesHook(item->GetIdent(), item->GetCollection()->GetRefID());
    }
  };

 private:
  TRules rules_{*this};
};

// The menu editor: tariff details are neither shown nor made here, a dish
// made by "New (as copy)" starts without the source's names and picture, and a menu
// text file can be imported under the selected tree item.
class TfmCategEdit : public TfmPricedGoods, public IFormToolCommands {
 public:
  using TfmPricedGoods::TfmPricedGoods;
  std::vector<TFormToolCommand> ToolCommands() const override { return {{kImportMenuCommand, "&Import Menu", 2, 10}}; }
  void UpdateToolCommand(std::string_view name, bool&, bool& enabled) override {
    if (name == kImportMenuCommand) enabled = ImportMenuEnabled(*this);
  }
  bool ExecuteToolCommand(std::string_view name) override { return name == kImportMenuCommand && ImportMenu(*this); }
  TReferentItem* CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner, TReferentItem* source,
                               int32_t key) override {
    TReferentItem* item = TfmPricedGoods::CreateNewItem(collection, cls, owner, source, key);
    // A pasted or dropped copy is the dish again under another category: it keeps its names.
    if (item != nullptr && source != nullptr && source == Transfer().TemplateItem())
      for (const char* name : {"VisualType_Image", "Name", "AltName", "AltShortName", "ShortName"})
        if (item->ClassType()->FindProperty(name) != nullptr) ResetPropByName(item, name);
    return item;
  }

 private:
  static bool IsTariffDetail(TClass cls) {
    TClass tariff = GetClass("TTariffDetail");
    return cls != nullptr && tariff != nullptr && cls->InheritsFrom(tariff);
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmCategEdit, TfmPricedGoods::TRules> {
   public:
    using TFormRules<TfmCategEdit, TfmPricedGoods::TRules>::TFormRules;

    bool TabAppliesTo(const TvqTab& tab, const std::vector<TReferentItem*>& groups) override {
      return !IsTariffDetail(tab.ItemClass) && TfmPricedGoods::TRules::TabAppliesTo(tab, groups);
    }
    bool CollectionAllowAdd(TReferentCollection* collection, TClass cls) override {
      return !IsTariffDetail(cls) && TfmPricedGoods::TRules::CollectionAllowAdd(collection, cls);
    }
  };

 private:
  TRules rules_{*this};
};

// A classification group's trade-group link shows only while every selected
// tree item is a category.
bool ShowsTradeGroupLink(TObject* object, int32_t refNo, const std::vector<TReferentItem*>& selected) {
  if (refNo != kTradeGroupsRefNo || ObjectAs<TClassificatorGroup>(object) == nullptr) return true;
  return std::all_of(selected.begin(), selected.end(), [](TReferentItem* item) {
    auto* group = ObjectAs<TClassificatorGroup>(item);
    return group != nullptr && group->GetIdent() != 0 && !group->IsClassification();
  });
}

// The classification list: the tree holds the classifications and the
// list their categories, from the classifier's own tab, the only one that
// applies outside the overview; the add command is named for what it makes
// where the focus is.
class TfmCategories : public TfmRowForm {
 public:
  TfmCategories(TUserDialogs& dialogs, const TRefFormRow& row) : TfmRowForm(dialogs, row) {}

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmCategories, TfmRowForm::TRules> {
   public:
    using TFormRules<TfmCategories, TfmRowForm::TRules>::TFormRules;

    void AddTabs(std::vector<TvqTab>& tabs) override {
      auto* own = ObjectAs<TReferentCollection>(form_.Classifier());
      if (own == nullptr) return;
      for (const TvqTab& tab : tabs)
        if (tab.Collection == own) return;
      TvqTab tab;
      tab.Owner = &form_;
      tab.Index = static_cast<int>(tabs.size());
      tab.Collection = own;
      tab.ItemClass = own->GetItemClass();
      tab.Caption = Translate("Categories");
      tab.AllowAdd = CollectionAllowAdd(own, tab.ItemClass) && !form_.ReadOnly();
      tab.Kind = 1;
      SetupTab(tab);
      tabs.push_back(tab);
    }
    bool TabAppliesTo(const TvqTab& tab, const std::vector<TReferentItem*>& groups) override {
      if (form_.Rows().Overview() || tab.Collection == nullptr) return TfmRowForm::TRules::TabAppliesTo(tab, groups);
      return static_cast<TObject*>(tab.Collection) == form_.Classifier();
    }
    bool ShowRefProperty(TObject* object, int32_t refNo) override {
      return ShowsTradeGroupLink(object, refNo, form_.SelectedGroups()) &&
             IRefEditInspectPolicy::ShowRefProperty(object, refNo);
    }
    void UpdateAddAction(TvqAddAction& action, bool& visible, bool& enabled) override {
      TfmRowForm::TRules::UpdateAddAction(action, visible, enabled);
      action.Caption =
          Translate(form_.CommandSet().FocusedArea() == TvqArea::Groups ? "New Classification" : "New Category");
      action.Hint = action.Caption;
    }
  };

 private:
  TRules rules_{*this};
};

// The menu classifications: classifications under the root, categories
// directly under a classification; dishes are listed under the selected
// categories (a classification lists those in none of its categories), and
// deleting a dish there takes it out of the selected groups only.
class TfmGroupEdit : public TfmTGRowForm {
 public:
  TfmGroupEdit(TUserDialogs& dialogs, const TRefFormRow& row) : TfmTGRowForm(dialogs, row) {}

 protected:
  void DeleteItem(TReferentItem* item) override {
    if (ObjectAs<TVQ7MenuItem>(item) == nullptr) return TfmTGRowForm::DeleteItem(item);
    auto* links = ObjectAs<TDishGroupItems>(CollectionByRefNo(kDishGroupsRefNo));
    if (links == nullptr) return;
    for (TReferentItem* selected : SelectedGroups())
      for (TDishGroupItem* link : links->LinksOf(item->GetIdent()))
        if (selected->GetIdent() != 0 && link->FParent.Value() == selected->GetIdent()) link->Delete(0, false);
  }

 private:
  static bool IsMenuItems(TReferentCollection* c) { return c != nullptr && c->GetRefID() == kMenuItemsRefNo; }
  static bool HoldsDishes(TClassificatorGroup* category) {
    auto* links = ObjectAs<TDishGroupItems>(CollectionByRefNo(kDishGroupsRefNo));
    for (int32_t i = 0; links != nullptr && i < links->GetCount(); ++i)
      if (auto* link = ObjectAs<TDishGroupItem>(static_cast<TObject*>(links->GetItem(i))))
        if (link->FParent.Value() == category->GetIdent()) return true;
    return false;
  }
  // A category admits its dishes; a classification those in none of its categories.
  static bool Admits(TClassificatorGroup* group, TReferentItem* dish) {
    auto* links = ObjectAs<TDishGroupItems>(CollectionByRefNo(kDishGroupsRefNo));
    if (group == nullptr || links == nullptr) return false;
    const std::vector<TDishGroupItem*> placed = links->LinksOf(dish->GetIdent());
    if (!group->IsClassification())
      return std::any_of(placed.begin(), placed.end(),
                         [group](TDishGroupItem* link) { return link->FParent.Value() == group->GetIdent(); });
    if (group->GetIdent() == 0) return false;
    return std::none_of(placed.begin(), placed.end(), [group](TDishGroupItem* link) {
      TClassificatorGroup* in = link->GetParentGroup();
      return in != nullptr && in->GetClassification() == group;
    });
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmGroupEdit, TfmTGRowForm::TRules> {
   public:
    using TFormRules<TfmGroupEdit, TfmTGRowForm::TRules>::TFormRules;

    void SetupTab(TvqTab& tab) override {
      TfmTGRowForm::TRules::SetupTab(tab);
      if (IsMenuItems(tab.Collection)) tab.Kind = 2;
    }
    bool ItemVisible(TReferentItem* item) override {
      if (!TfmTGRowForm::TRules::ItemVisible(item)) return false;
      if (!IsMenuItems(item->GetCollection())) return true;
      for (TReferentItem* selected : form_.SelectedGroups())
        if (Admits(ObjectAs<TClassificatorGroup>(selected), item)) return true;
      return false;
    }
    bool ShowRefProperty(TObject* object, int32_t refNo) override {
      if (refNo == kClassificatorGroupsRefNo && ObjectAs<TVQ7MenuItem>(object) != nullptr) return false;
      return ShowsTradeGroupLink(object, refNo, form_.SelectedGroups()) &&
             IRefEditInspectPolicy::ShowRefProperty(object, refNo);
    }
    void UpdateAddAction(TvqAddAction& action, bool& visible, bool& enabled) override {
      TfmTGRowForm::TRules::UpdateAddAction(action, visible, enabled);
      if (!visible || !enabled || action.ItemClass == nullptr) return;
      const std::vector<TReferentItem*> groups = form_.SelectedGroups();
      auto* first = groups.empty() ? nullptr : ObjectAs<TClassificatorGroup>(groups.front());
      const bool onRoot = first == nullptr || first->GetIdent() == 0;
      if (action.ItemClass == TClassification::StaticClass()) enabled = onRoot;
      if (action.ItemClass == TCategory::StaticClass()) enabled = !onRoot && first->IsClassification();
    }
    // An ident packs the classification's Sifr and the number in it: a
    // category takes the next free number under its classification, a
    // classification the next free Sifr.
    int32_t NewGroupIdent(TReferentCollection* collection, TClass cls, TReferentItem* parent) override {
      if (collection == nullptr || collection->GetRefID() != kClassificatorGroupsRefNo)
        return IRefEditMakePolicy::NewGroupIdent(collection, cls, parent);
      auto* owner = ObjectAs<TClassificatorGroup>(parent);
      const int32_t classification = owner == nullptr ? 0 : owner->GetIdent();
      if (classification != 0 && !owner->IsClassification())
        throw Exception("A category goes directly under a classification");
      return TClassificatorGroup::NewCategoryIdent(collection, classification);
    }
    bool AllowDropOnRoot(TReferentCollection*, bool) override { return false; }
    bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override {
      if (!TfmTGRowForm::TRules::AllowMoveItem(item, parent, flag, newParent)) return false;
      auto* target = ObjectAs<TClassificatorGroup>(newParent);
      if (target == nullptr || target->GetGroupingRequired()) return false;
      if (auto* group = ObjectAs<TClassificatorGroup>(item))
        return target->GetIdent() == 0 ? group->IsClassification()
                                       : !group->IsClassification() && target->IsClassification();
      // Dishes move between groups; a copy would place one dish twice.
      if (ObjectAs<TVQ7MenuItem>(item) != nullptr) return flag != 1;
      return true;
    }
    // A category whose classification does not require grouping gives its
    // dishes back to the classification: asked once per such category.
    bool BeforeDeleteItems(const std::vector<TReferentItem*>& items) override {
      for (TReferentItem* item : items) {
        auto* category = ObjectAs<TClassificatorGroup>(item);
        if (category == nullptr || category->IsClassification()) continue;
        TClassificatorGroup* classification = category->GetClassification();
        if (classification == nullptr || classification->GetGroupingRequired() || !HoldsDishes(category)) continue;
        const std::string question =
            Format(Translate("Menu items from category '%s' will be moved to classification '%s', do you want to "
                             "continue?"),
                   {TVarRec(category->GetItemName()), TVarRec(classification->GetItemName())});
        if (!RefEditConfirm(form_.Dialogs(), question)) return false;
      }
      return IRefEditDeletePolicy::BeforeDeleteItems(items);
    }
  };

 private:
  TRules rules_{*this};
};

// Usual modifiers and combo items stay apart: neither editor moves or
// copies the other's kind. A container of groups goes on the root only.
template <const char* Kept, const char* Container, bool OnlyRootSelected>
class TfmModifierKinds : public TfmPricedGoods {
 public:
  using TfmPricedGoods::TfmPricedGoods;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmModifierKinds, TfmPricedGoods::TRules> {
   public:
    using TFormRules<TfmModifierKinds, TfmPricedGoods::TRules>::TFormRules;
    using TFormRules<TfmModifierKinds, TfmPricedGoods::TRules>::form_;

    void UpdateAddAction(TvqAddAction& action, bool& visible, bool& enabled) override {
      TfmPricedGoods::TRules::UpdateAddAction(action, visible, enabled);
      if (action.ItemClass == nullptr || action.ItemClass->ClassName() != Container) return;
      auto* classifier = ObjectAs<TClassifier>(form_.Classifier());
      TReferentItem* root = classifier != nullptr ? classifier->GetRoot() : nullptr;
      const std::vector<TReferentItem*>& groups = form_.SelectedGroups();
      const bool onRoot = root != nullptr && !groups.empty() && (groups.front() == root || groups.front() == nullptr);
      enabled = enabled && onRoot && (!OnlyRootSelected || groups.size() == 1);
    }
    bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override {
      // Loaded modifiers are all of the collection's base class: their real
      // class (from their group) tells the kind; a made item has its own.
      const TClass declared = item->ClassType() == TModifier::StaticClass() ? item->GetRealClass() : item->ClassType();
      if (declared->ClassName() == Kept) return false;
      return TfmPricedGoods::TRules::AllowMoveItem(item, parent, flag, newParent);
    }
  };

 private:
  TRules rules_{*this};
};
constexpr char kModifierComboClass[] = "TModifierCombo";
constexpr char kModifierUsualClass[] = "TModifierUsual";
constexpr char kUsualContainerClass[] = "TModiGroupUsualContainer";
constexpr char kComboContainerClass[] = "TModiGroupComboContainer";
using TfmModifiers = TfmModifierKinds<kModifierComboClass, kUsualContainerClass, true>;
using TfmComboKinds = TfmModifierKinds<kModifierUsualClass, kComboContainerClass, false>;

// Combo groups: dishes dragged from another window's tree and moved (not
// copied) onto the one selected combo group become its combo modifiers,
// each named like its dish and linked to it.
class TfmModifiersGroupsCombo : public TfmComboKinds {
 public:
  using TfmComboKinds::TfmComboKinds;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmModifiersGroupsCombo, TfmComboKinds::TRules> {
   public:
    using TFormRules<TfmModifiersGroupsCombo, TfmComboKinds::TRules>::TFormRules;

    bool AcceptsExternalDrop(bool onTree, const std::vector<TReferentItem*>& dragged, TReferentItem* target) override {
      if (IRefEditDropPolicy::AcceptsExternalDrop(onTree, dragged, target)) return true;
      const TDragSource& source = GetDragSource();
      if (source.Window == &form_ || !source.FromTree || form_.SelectedGroups().size() != 1 || dragged.empty())
        return false;
      return std::all_of(dragged.begin(), dragged.end(),
                         [](TReferentItem* item) { return ObjectAs<TVQ7MenuItem>(item) != nullptr; });
    }
    int DropExternalItems(const std::vector<TReferentItem*>& items, TReferentItem* target) override {
      if (GetDragSource().Copy) return 0;
      std::vector<TReferentItem*> made;
      form_.BeginUpdate();
      ScopeExit endUpdate([this] { form_.EndUpdate(); });
      for (TReferentItem* item : items) {
        auto* dish = ObjectAs<TVQ7MenuItem>(item);
        const std::vector<TReferentItem*>& groups = form_.SelectedGroups();
        TReferentItem* group = groups.empty() ? nullptr : groups.front();
        if (dish == nullptr || group == nullptr || !group->GetRealClass()->InheritsFrom(TModiGroupCombo::StaticClass()))
          continue;
        auto* modifier = ObjectAs<TModifier>(
            form_.CreateNewItem(CollectionByRefNo(kModifiersRefNo), TModifierCombo::StaticClass(), group, nullptr, 0));
        if (modifier == nullptr) continue;
        modifier->FDish = TLinkToVQ7MenuItemUsual(dish->GetIdent());
        for (const char* name : {"Name", "AltName"}) {
          const TPropInfo* from = dish->ClassType()->FindProperty(name);
          const TPropInfo* to = modifier->ClassType()->FindProperty(name);
          if (from != nullptr && to != nullptr) SetStrProp(modifier, to, GetStrProp(dish, from));
        }
        made.push_back(modifier);
      }
      if (!made.empty()) form_.Transfer().SelectCreated(made);
      return static_cast<int>(form_.Rows().Selected().size());
    }
  };

 private:
  TRules rules_{*this};
};

// Groups of modifiers: a usual group under a parent shows only inside a container.
class TfmModiGroups : public TfmTGRowForm {
 public:
  using TfmTGRowForm::TfmTGRowForm;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmModiGroups, TfmTGRowForm::TRules> {
   public:
    using TFormRules<TfmModiGroups, TfmTGRowForm::TRules>::TFormRules;

    bool ItemVisible(TReferentItem* item) override {
      if (!TfmTGRowForm::TRules::ItemVisible(item)) return false;
      auto* group = ObjectAs<TModiGroup>(item);
      if (group == nullptr || group->FModiGroupType != mgtUsual) return true;
      if (group->FParent == 0) return true;
      auto* container = group->GetCollection()->Find<TModiGroup>(group->FParent);
      return container != nullptr && container->FModiGroupType == mgtUsualContainer;
    }
  };

 private:
  TRules rules_{*this};
};

// Discounts: a discount moves only onto a discount type below the root; a
// detail is copied, never moved.
class TfmDiscounts : public TfmTGRowForm {
 public:
  using TfmTGRowForm::TfmTGRowForm;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmDiscounts, TfmTGRowForm::TRules> {
   public:
    using TFormRules<TfmDiscounts, TfmTGRowForm::TRules>::TFormRules;

    bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override {
      if (!TfmTGRowForm::TRules::AllowMoveItem(item, parent, flag, newParent)) return false;
      if (ObjectAs<TDiscountDetail>(item) != nullptr && flag == 0) return false;
      if (ObjectAs<TDiscount>(item) == nullptr) return true;
      auto* classifier = ObjectAs<TClassifier>(form_.Classifier());
      return ObjectAs<TDiscountType>(newParent) != nullptr &&
             (classifier == nullptr || newParent != classifier->GetRoot());
    }
  };

 private:
  TRules rules_{*this};
};

// Operations are the program's own: listed and edited, never made here.
class TfmOperations : public TfmRowForm {
 public:
  using TfmRowForm::TfmRowForm;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmOperations, TfmRowForm::TRules> {
   public:
    using TFormRules<TfmOperations, TfmRowForm::TRules>::TFormRules;

    bool CollectionAllowAdd(TReferentCollection*, TClass) override { return false; }
    // A look-up with a filter of its own lists what its filter admits.
    bool TabShowItem(TReferentItem* rowItem, const TvqTab& tab) override {
      if (form_.ModalSelect() != 0 && form_.ChooseFilter) return form_.ChooseFilter(rowItem);
      return TfmRowForm::TRules::TabShowItem(rowItem, tab);
    }
  };

 private:
  TRules rules_{*this};
};

// Interfaces: the devices that are interfaces; a new one is an interface.
class TfmInterfaces : public TfmRowForm {
 public:
  using TfmRowForm::TfmRowForm;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmInterfaces, TfmRowForm::TRules> {
   public:
    using TFormRules<TfmInterfaces, TfmRowForm::TRules>::TFormRules;

    bool ItemVisible(TReferentItem* item) override {
      auto* device = ObjectAs<TVQ7Device>(item);
      return TfmRowForm::TRules::ItemVisible(item) && device != nullptr && device->GetIsInterface();
    }
    void ItemCreated(TReferentItem* item) override {
      TfmRowForm::TRules::ItemCreated(item);
      if (auto* device = ObjectAs<TVQ7Device>(item); device != nullptr && !device->GetIsInterface())
        device->FDeviceType = TDeviceTypes{dtInterface};
    }
    bool TabOffersCreate(const TvqTab& tab) override {
      return TfmRowForm::TRules::TabOffersCreate(tab) ||
             (tab.Collection != nullptr && tab.Collection->GetRefID() == 70);
    }
    // The device tab's command makes an interface and says so.
    std::string AddActionClassCaption(const TvqTab* tab, TClass cls, const std::string& inherited) override {
      return InterfacesTab(tab) ? Translate("Interface") : inherited;
    }
    std::string AddActionImageName(const TvqTab* tab, TClass cls, const std::string& inherited) override {
      return InterfacesTab(tab) ? "TPRINTER" : inherited;
    }

   private:
    static bool InterfacesTab(const TvqTab* tab) {
      TReferentCollection* c = TvqTab::GetCollection(tab);
      return c != nullptr && c->GetRefID() == kDevicesRefNo && tab->Tag == 0;
    }
  };

 private:
  TRules rules_{*this};
};

// Report groups: the tree holds the groups, not the reports; a report's
// group is its place in the tree, not a property to type.
class TfmRepGroups : public TfmRowForm {
 public:
  using TfmRowForm::TfmRowForm;
  void InitForm() override {
    TfmRowForm::InitForm();
    if (TvqClassTree* tree = Tree()) {
      tree->SetAcceptItem(&NoReports, this);
      tree->drawTreeItems();
    }
  }

 private:
  static bool NoReports(void*, TReferentItem* item, TReferentItem*) {
    return ObjectAs<Tvq7OlapReport>(item) == nullptr;
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmRepGroups, TfmRowForm::TRules> {
   public:
    using TFormRules<TfmRepGroups, TfmRowForm::TRules>::TFormRules;

    bool ShowProperty(const std::string& name) override {
      return !SameText(name, "RepGroup") && TfmRowForm::TRules::ShowProperty(name);
    }
    bool TabOffersCreate(const TvqTab& tab) override {
      return TfmRowForm::TRules::TabOffersCreate(tab) ||
             (tab.ItemClass != nullptr && tab.ItemClass->InheritsFrom(Tvq7OlapReport::StaticClass()));
    }
    bool AcceptOwnerCandidate(TReferentItem* item) override {
      if (auto* cube = ObjectAs<Tvq7OlapCube>(item))
        return cube->FCubePurpose == caReportData || cube->FCubePurpose == caReferencesData;
      return TfmRowForm::TRules::AcceptOwnerCandidate(item);
    }
  };

 private:
  TRules rules_{*this};
};

// External database configurations: new ones are copies of the shipped
// ones (idents below 1,000,000), which never move.
class TfmExtBaseConfigs : public TfmRowForm {
 public:
  using TfmRowForm::TfmRowForm;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmExtBaseConfigs, TfmRowForm::TRules> {
   public:
    using TFormRules<TfmExtBaseConfigs, TfmRowForm::TRules>::TFormRules;

    TReferentItem* ExecuteAddAction(TvqAddAction& action) override {
      if (action.CreatingCopyOf == nullptr) ProcessErrorDescrNoArgs(eNewItemNeedsTemplate);
      return TfmRowForm::TRules::ExecuteAddAction(action);
    }
    bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override {
      return flag == 1 && item->GetIdent() < 1000000 &&
             TfmRowForm::TRules::AllowMoveItem(item, parent, flag, newParent);
    }
  };

 private:
  TRules rules_{*this};
};

// Common shifts: what the cash servers reported, read fresh from the server
// each time the window opens; nothing is made here.
class TfmCommonShifts : public TfmRowForm {
 public:
  using TfmRowForm::TfmRowForm;
  void InitForm() override {
    for (int32_t refNo : {kGlobalShiftsRefNo, kGlobalShiftStatsRefNo})
      if (TReferentCollection* c = CollectionByRefNo(refNo)) c->LoadFromServer(true, "TfmCommonShifts.InitForm");
    TfmRowForm::InitForm();
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmCommonShifts, TfmRowForm::TRules> {
   public:
    using TFormRules<TfmCommonShifts, TfmRowForm::TRules>::TFormRules;

    bool CollectionAllowAdd(TReferentCollection*, TClass) override { return false; }
  };

 private:
  TRules rules_{*this};
};

// Modifier and combo schemes: a scheme's details link to the modifier
// groups of the scheme's kind; a container of schemes goes on the root only.
template <const char* GroupClass, const char* Container>
class TfmModiSchemesComn : public TfmRowForm {
 public:
  using TfmRowForm::TfmRowForm;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmModiSchemesComn, TfmRowForm::TRules> {
   public:
    using TFormRules<TfmModiSchemesComn, TfmRowForm::TRules>::TFormRules;
    using TFormRules<TfmModiSchemesComn, TfmRowForm::TRules>::form_;

    void SetupTab(TvqTab& tab) override {
      TfmRowForm::TRules::SetupTab(tab);
      TClass cls = TvqTab::GetItemClass(&tab);
      if (cls == nullptr || !cls->InheritsFrom(TModiSchemeDetail::StaticClass())) return;
      tab.SetLinkPropName("ModiGroup");
      tab.AddRefInfo(kModiGroupsRefNo, GetClass(GroupClass), nullptr, 0);
    }
    void UpdateAddAction(TvqAddAction& action, bool& visible, bool& enabled) override {
      TfmRowForm::TRules::UpdateAddAction(action, visible, enabled);
      if (action.ItemClass == nullptr || action.ItemClass->ClassName() != Container) return;
      auto* classifier = ObjectAs<TClassifier>(form_.Classifier());
      TReferentItem* root = classifier != nullptr ? classifier->GetRoot() : nullptr;
      const std::vector<TReferentItem*>& groups = form_.SelectedGroups();
      enabled = enabled && root != nullptr && !groups.empty() && (groups.front() == root || groups.front() == nullptr);
    }
  };

 private:
  TRules rules_{*this};
};
constexpr char kModiGroupUsualClass[] = "TModiGroupUsual";
constexpr char kModiGroupComboClass[] = "TModiGroupCombo";
constexpr char kSchemeUsualContainerClass[] = "TModiSchemeUsualContainer";
constexpr char kSchemeComboContainerClass[] = "TModiSchemeComboContainer";
using TfmModiSchemes = TfmModiSchemesComn<kModiGroupUsualClass, kSchemeUsualContainerClass>;
using TfmModifierSchemesCombo = TfmModiSchemesComn<kModiGroupComboClass, kSchemeComboContainerClass>;

// Keyboards: a layout moves or is copied only to a keyboard type of the
// same module (name, case kept, and ident) as its own.
class TfmKeyboards : public TfmRowForm {
 public:
  using TfmRowForm::TfmRowForm;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmKeyboards, TfmRowForm::TRules> {
   public:
    using TFormRules<TfmKeyboards, TfmRowForm::TRules>::TFormRules;

    bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override {
      if (!TfmRowForm::TRules::AllowMoveItem(item, parent, flag, newParent)) return false;
      return KeyboardLayoutMayGo(item, newParent);
    }
  };

 private:
  TRules rules_{*this};
};

// Scripts: copied within their own group, never moved.
class TfmScripts : public TfmRowForm {
 public:
  using TfmRowForm::TfmRowForm;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmScripts, TfmRowForm::TRules> {
   public:
    using TFormRules<TfmScripts, TfmRowForm::TRules>::TFormRules;

    bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override {
      return flag == 1 && newParent == parent && TfmRowForm::TRules::AllowMoveItem(item, parent, flag, newParent);
    }
  };

 private:
  TRules rules_{*this};
};

// Employee groups list their employees (through the group details); the
// employees' rows of group membership are not typed here.
class TfmEmployeeGroups : public TfmRowForm {
 public:
  using TfmRowForm::TfmRowForm;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmEmployeeGroups, TfmRowForm::TRules> {
   public:
    using TFormRules<TfmEmployeeGroups, TfmRowForm::TRules>::TFormRules;

    void SetupTab(TvqTab& tab) override {
      TfmRowForm::TRules::SetupTab(tab);
      TClass cls = TvqTab::GetItemClass(&tab);
      if (cls == nullptr || !cls->InheritsFrom(TEmployeeGroupDetail::StaticClass())) return;
      tab.SetLinkPropName("Employee");
      tab.ShowLinkTargets = true;
      tab.AddRefInfo(kEmployeesRefNo, nullptr, nullptr, kEmployeesRefNo);
    }
    bool ShowProperty(const std::string& name) override {
      return !propread::ContainsText(name, "EmployeeGroups^") && TfmRowForm::TRules::ShowProperty(name);
    }
  };

 private:
  TRules rules_{*this};
};

// Tariffs: tariff items are made under the classifier's root, whatever the
// tree selects; the tariffs and tariffication types have help topics of their own.
class TfmTariffs : public TfmRowForm {
 public:
  using TfmRowForm::TfmRowForm;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmTariffs, TfmRowForm::TRules> {
   public:
    using TFormRules<TfmTariffs, TfmRowForm::TRules>::TFormRules;

    bool TabOffersCreate(const TvqTab& tab) override {
      return TfmRowForm::TRules::TabOffersCreate(tab) || MenuItemsTab(tab);
    }
    TReferentItem* GetTabRootItem(const TvqTab& tab) override {
      if (!MenuItemsTab(tab)) return TfmRowForm::TRules::GetTabRootItem(tab);
      auto* classifier = ObjectAs<TClassifier>(form_.Classifier());
      return classifier != nullptr ? classifier->GetRoot() : nullptr;
    }
    int GetHelpContext(bool itemsFocused, int inherited) override { return kTariffsHelp; }

   private:
    static bool MenuItemsTab(const TvqTab& tab) {
      TReferentCollection* c = TvqTab::GetCollection(&tab);
      return c != nullptr && c->GetRefID() == kMenuItemsRefNo;
    }
  };

 private:
  TRules rules_{*this};
};

class TfmTarificationTypes : public TfmRowForm {
 public:
  using TfmRowForm::TfmRowForm;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmTarificationTypes, TfmRowForm::TRules> {
   public:
    using TFormRules<TfmTarificationTypes, TfmRowForm::TRules>::TFormRules;

    int GetHelpContext(bool itemsFocused, int inherited) override { return kTarificationTypesHelp; }
  };

 private:
  TRules rules_{*this};
};

// Awards and penalties groups: the type classes offered follow system
// parameter 186; a type is made only under a group whose nearest kind (its
// own, else its nearest ancestor's itemsKind) admits the type's class.
class TfmAwardsPenaltiesGroups : public TfmRowForm {
 public:
  using TfmRowForm::TfmRowForm;
  void InitForm() override {
    SetClassFilter(AwardsPenaltiesGroupsClassFilter(GetParameterShortValue(kParamAwardTypesSet, -1)));
    TfmRowForm::InitForm();
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmAwardsPenaltiesGroups, TfmRowForm::TRules> {
   public:
    using TFormRules<TfmAwardsPenaltiesGroups, TfmRowForm::TRules>::TFormRules;

    void UpdateAddAction(TvqAddAction& action, bool& visible, bool& enabled) override {
      TfmRowForm::TRules::UpdateAddAction(action, visible, enabled);
      if (action.ItemClass == nullptr || !action.ItemClass->InheritsFrom(TAwardsPenaltiesType::StaticClass())) return;
      if (AwardPenaltyGroupAdmits(action.AddingToParent, action.ItemClass)) return;
      visible = enabled = false;
      action.Visible = action.Enabled = false;
    }
  };

 private:
  TRules rules_{*this};
};

// The event log: its table fits its columns to the window.
class TfmEventLog : public TfmRowForm {
 public:
  using TfmRowForm::TfmRowForm;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmEventLog, TfmRowForm::TRules> {
   public:
    using TFormRules<TfmEventLog, TfmRowForm::TRules>::TFormRules;

    uint8_t GetEditorOptions() override { return TfmRowForm::TRules::GetEditorOptions() | eoFitGridColumns; }
  };

 private:
  TRules rules_{*this};
};

template <size_t I>
TfmRefEdit* CreateRefFormOfRow(TUserDialogs& dialogs) {
  const std::string_view name = kRefFormRows[I].Name;
  if (name == "TfmLinkedSystemsTypes") return new TfmLinkedSystemsTypes(dialogs, kRefFormRows[I]);
  if (name == "TfmCurrencies") return new TfmCurrencies(dialogs, kRefFormRows[I]);
  if (name == "TfmModifiers") return new TfmModifiers(dialogs, kRefFormRows[I]);
  if (name == "TfmModifiersGroupsCombo") return new TfmModifiersGroupsCombo(dialogs, kRefFormRows[I]);
  if (name == "TfmModiGroups") return new TfmModiGroups(dialogs, kRefFormRows[I]);
  if (name == "TfmCategEdit") return new TfmCategEdit(dialogs, kRefFormRows[I]);
  if (name == "TfmGroupEdit") return new TfmGroupEdit(dialogs, kRefFormRows[I]);
  if (name == "TfmCategories") return new TfmCategories(dialogs, kRefFormRows[I]);
  if (name == "TfmDiscounts") return new TfmDiscounts(dialogs, kRefFormRows[I]);
  if (name == "TfmOperations") return new TfmOperations(dialogs, kRefFormRows[I]);
  if (name == "TfmInterfaces") return new TfmInterfaces(dialogs, kRefFormRows[I]);
  if (name == "TfmModiSchemes") return new TfmModiSchemes(dialogs, kRefFormRows[I]);
  if (name == "TfmModifierSchemesCombo") return new TfmModifierSchemesCombo(dialogs, kRefFormRows[I]);
  if (name == "TfmKeyboards") return new TfmKeyboards(dialogs, kRefFormRows[I]);
  if (name == "TfmScripts") return new TfmScripts(dialogs, kRefFormRows[I]);
  if (name == "TfmEmployeeGroups") return new TfmEmployeeGroups(dialogs, kRefFormRows[I]);
  if (name == "TfmTariffs") return new TfmTariffs(dialogs, kRefFormRows[I]);
  if (name == "TfmTarificationTypes") return new TfmTarificationTypes(dialogs, kRefFormRows[I]);
  if (name == "TfmAwardsPenaltiesGroups") return new TfmAwardsPenaltiesGroups(dialogs, kRefFormRows[I]);
  if (name == "TfmEventLog") return new TfmEventLog(dialogs, kRefFormRows[I]);
  if (name == "TfmRepGroups") return new TfmRepGroups(dialogs, kRefFormRows[I]);
  if (name == "TfmExtBaseConfigs") return new TfmExtBaseConfigs(dialogs, kRefFormRows[I]);
  if (name == "TfmCommonShifts") return new TfmCommonShifts(dialogs, kRefFormRows[I]);
  if (std::find(std::begin(kTradeGroupForms), std::end(kTradeGroupForms), name) != std::end(kTradeGroupForms))
    return new TfmTGRowForm(dialogs, kRefFormRows[I]);
  return new TfmRowForm(dialogs, kRefFormRows[I]);
}

template <size_t... I>
constexpr std::array<TRefEditFormClassInfo, kRefFormRowCount> MakeRefFormClassInfos(std::index_sequence<I...>) {
  return {TRefEditFormClassInfo{kRefFormRows[I].Name, &CreateRefFormOfRow<I>}...};
}

const std::array<TRefEditFormClassInfo, kRefFormRowCount> kRefFormClassInfos =
    MakeRefFormClassInfos(std::make_index_sequence<kRefFormRowCount>());

}  // namespace

bool MarkLinkedSystemsTemplate(TReferentItem* item, TReferentItem* owner) {
  TClass type = GetClass("TLinkedSystemsType");
  if (item == nullptr || type == nullptr || !item->ClassType()->InheritsFrom(type)) return false;
  if (owner == nullptr || !owner->ClassType()->InheritsFrom(type) || owner->GetIdent() == 0) return false;
  const TPropInfo* prop = item->ClassType()->FindProperty("isTemplate");
  if (prop == nullptr) return false;
  SetOrdProp(item, prop, 1);
  return true;
}

bool KeyboardLayoutMayGo(TReferentItem* item, TReferentItem* newParent) {
  auto* layout = ObjectAs<TKbdLayout>(static_cast<TObject*>(item));
  if (layout == nullptr) return true;
  auto* type = ObjectAs<TKBDType>(static_cast<TObject*>(newParent));
  return type != nullptr && layout->GetKbdTypeItem() != nullptr && type->FModuleIdent == layout->GetModuleIdent() &&
         type->FModuleName.Value() == layout->GetModuleName();
}

std::string AwardsPenaltiesGroupsClassFilter(int32_t typesSet) {
  static constexpr char kAll[] =
      "TAwardPenaltyGroup,TFixedAwardType,TManualAwardType,TReceiptSumAwardType,TReceiptDishesQntAwardType,"
      "TWorkTimeAwardType,TWorkTimeShiftAwardType,TFixedPenaltyType,TManualPenaltyType,TLatenessPenaltyType,"
      "TWorkTimePenaltyType,TReceiptCountAwardType";
  static constexpr char kSeven[] =
      "TAwardPenaltyGroup,TFixedAwardType,TManualAwardType,TReceiptSumAwardType,TReceiptDishesQntAwardType,"
      "TFixedPenaltyType,TManualPenaltyType,TReceiptCountAwardType";
  return typesSet == 2 ? kSeven : kAll;
}

bool AwardPenaltyGroupAdmits(TReferentItem* owner, TClass cls) {
  auto* group = ObjectAs<TAwardPenaltyGroup>(static_cast<TObject*>(owner));
  if (group == nullptr || cls == nullptr) return false;
  TReferentCollection* groups = group->GetCollection();
  // The owner's own kind, else its nearest ancestor's.
  for (int guard = 0; group != nullptr && guard < 1000; ++guard) {
    if (group->FitemsKind.Value() != 0) {
      auto* info = RefItemOf<TClassInfoItem>(kClassInfosRefNo, group->FitemsKind.Value());
      if (info == nullptr) return false;
      for (TClass c = cls; c != nullptr; c = c->ClassParent())
        if (SameText(c->ClassName(), info->FNameOfClass.Value())) return true;
      return false;
    }
    group = groups != nullptr ? groups->Find<TAwardPenaltyGroup>(group->FParent.Value()) : nullptr;
  }
  return false;
}

std::vector<std::string> SplitClassNames(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    std::string_view name = list.substr(0, comma);
    if (!name.empty()) names.emplace_back(name);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return names;
}

std::span<const TRefFormRow> RefFormRows() { return kRefFormRows; }
std::span<const TRefFormRegistration> RefFormRegistrations() { return kRefFormRegs; }

TRefEditFormClass FindRefFormClass(std::string_view name) {
  if (TRefEditFormClass form = FindRestaurantBoundForm(name)) return form;
  if (TRefEditFormClass form = FindGoodsEditorForm(name)) return form;
  if (TRefEditFormClass form = FindTradeGroupsForm(name)) return form;
  if (TRefEditFormClass form = FindCashScreenForm(name)) return form;
  if (TRefEditFormClass form = FindPrintEditorForm(name)) return form;
  if (TRefEditFormClass form = FindParametersEditorForm(name)) return form;
  if (TRefEditFormClass form = FindLookUpEditorForm(name)) return form;
  if (TRefEditFormClass form = FindLogConfigEditorForm(name)) return form;
  if (TRefEditFormClass form = FindNotesEditorForm(name)) return form;
  if (TRefEditFormClass form = FindPeriodsEditorForm(name)) return form;
  if (TRefEditFormClass form = FindXMLExchangeForm(name)) return form;
  if (TRefEditFormClass form = FindMcrEditorForm(name)) return form;
  for (const TRefEditFormClassInfo& info : kRefFormClassInfos)
    if (info.Name == name) return &info;
  return nullptr;
}

const TRefFormRow* RefFormRowOf(TRefEditFormClass formClass) {
  for (size_t i = 0; i < kRefFormRowCount; ++i)
    if (&kRefFormClassInfos[i] == formClass) return &kRefFormRows[i];
  return nullptr;
}

TRefFormRegistrationResult RegisterRefForms() {
  TRefFormRegistrationResult result;
  OpenItemBarCodesHook.Set(&OpenItemBarCodes);
  for (const TRefFormRegistration& r : kRefFormRegs) {
    TRefEditFormClass form = FindRefFormClass(r.Form);
    for (const std::string& name : SplitClassNames(r.Classes)) {
      TClass cls = GetClass(name);
      if (form == nullptr || cls == nullptr) {
        result.Missing.push_back(std::string(r.Form) + ": " + name);
        continue;
      }
      RegisterEditorForm(cls, form, r.Mask);
      ++result.Registered;
    }
  }
  return result;
}

void DeclareRowUsageForm(TfmRefEdit& form, std::string_view rowName) {
  for (const TRefFormRow& row : RefFormRows())
    if (rowName == row.Name) return DeclareUsageOf(form, row);
}

}  // namespace vq
