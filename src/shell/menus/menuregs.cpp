#include "shell/menus/menuregs.h"

#include <iterator>
#include <string_view>

#include "domain/halls/restaurants.h"
#include "inspector/base/propaliases.h"
#include "inspector/links/linkprop.h"
#include "refs/items/linktypes.h"
#include "rtl/object.h"
#include "rtl/typinfo.h"

namespace vq {
namespace {

constexpr TLinkTypeRegistration kLinkTypeRows[] = {
    {"TLinkToEmployee", "TEmployee", 0},
    {"TLinkToBrigade", "TBrigade", 0},
    {"TLinkToCurrency", "TCurrency", 0},
    {"TLinkToRestaurant", "TRestaurant", 0},
    {"TLinkToVQ7MenuItemUsual", "TVQ7MenuItemUsual", 0},
    {"TLinkToVQ7MenuItemTarif", "TVQ7MenuItemTarif", 0},
    {"TLinkToVQ7MenuItemCombo", "TVQ7MenuItemCombo", 0},
    {"TLinkToClassificatorGroup", "TClassificatorGroup", 0},
    {"TLinkToPrinterPurpose", "TPrinterPurpose", 0},
    {"TLinkToModiGroup", "TModiGroup", 0},
    {"TLinkToModiSchemeUsual", "TModiSchemeUsual", 0},
    {"TLinkToModiSchemeCombo", "TModiSchemeCombo", 0},
    {"TLinkToExtBaseConfig", "TExtBaseConfig", 0},
    {"TLinkToDisplayResolution", "TDisplayResolution", 0},
    {"TLinkToRestaurantConcept", "TRestaurantConcept", 0},
    {"TLinkToRestaurantRegion", "TRestaurantRegion", 0},
    {"TLinkToPriceTypeUsual", "TPriceTypeUsual", 0},
    {"TLinkToPriceTypeCosts", "TPriceTypeCosts", 0},
    {"TLinkToCellarbyConfig", "TCellarbyConfig", 0},
    {"TLinkToDiscount", "TDiscount", 0},
    {"TLinkToDiscountPayment", "TDiscountPayment", 0},
    {"TLinkToPeriod", "TPeriod", 0},
    {"TLinkToMaket", "TMaket", 0},
    {"TLinkToTradeGroup", "TTradeGroup", 0},
    {"TLinkToBaseDialect", "TBaseDialect", 0},
    {"TLinkToTableGroup", "TTableGroup", 0},
    {"TLinkToImageNode", "TImageNode", 0},
    // The runtime's class record is TClassInfo; the items' class is TClassInfoItem.
    {"TLinkToClassInfo", "TClassInfoItem", 0},
    {"TLinkToVQ7PasScript", "TVQ7PasScript", 0},
    {"TLinkToFundsAccountingPlace", "TFundsAccountingPlace", 0},
    {"TLinkToRestaurantFranchise", "TRestaurantFranchise", 0},
    {"TLinkToAccessObjectRight", "TAccessObjectRight", 0},
    {"TLinkToDocument", "TDocument", 1},
    {"TLinkToEnumTypeInfo", "TEnumTypeInfo", 0},
    {"TLinkToEnumDataInfo", "TEnumDataInfo", 0},
    {"TLinkToFormScheme", "TFormScheme", 0},
    {"TLinkToImageList", "TImageList", 0},
    {"TLinkToCashGroup", "TCashGroup", 0},
    {"TLinkToDiscountType", "TDiscountType", 0},
    {"TLinkToConsumType", "TConsumType", 0},
    {"TLinkToAwardPenaltyGroup", "TAwardPenaltyGroup", 0},
    {"TLinkToParameterHierarhy", "TParameterHierarhy", 0},
    {"TLinkToOperationClass", "TOperationClass", 0},
    {"TLinkToPrivilegeGroup", "TPrivilegeGroup", 0},
    {"TLinkToClassInfoGroup", "TClassInfoGroup", 0},
    {"TLinkToOlapCubeScheme", "TOlapCubeScheme", 0},
    {"TLinkToScheduledReport", "TScheduledReport", 0},
    {"TLinkToLinkedSystemsType", "TLinkedSystemsType", 0},
    {"TLinkToLinkedSystemsConf", "TLinkedSystemsConf", 0},
    {"TLinkToGeneratedPropGroup", "TGeneratedPropGroup", 0},
    {"TLinkToPasScriptType", "TPasScriptType", 0},
    {"TLinkToColorMapping", "TColorMapping", 0},
    {"TLinkToPeriodGroup", "TPeriodGroup", 0},
    {"TLinkToPriceConstantType", "TPriceConstantType", 0},
    {"TLinkToFunctionKeyGroup", "TFunctionKeyGroup", 0},
    {"TLinkToSelectorHierarhy", "TSelectorHierarhy", 0},
    {"TLinkToCurrencyType", "TCurrencyType", 0},
    {"TLinkToSelector", "TSelector", 0},
    {"TLinkToTax", "TTax", 0},
    {"TLinkToTaxDishType", "TTaxDishType", 0},
    {"TLinkToTaxPayType", "TTaxPayType", 0},
    {"TLinkToServiceScheme", "TServiceScheme", 0},
    {"TLinkToEmployeeGroup", "TEmployeeGroup", 0},
    {"TLinkToAliasLanguage", "TAliasLanguage", 0},
    {"TLinkToEntityDetailsRefItem", "TEntityDetailsRefItem", 0},
    {"TLinkToCheckListItemRefItem", "TCheckListItemRefItem", 0},
    {"TLinkToCheckListType", "TCheckListType", 0},
    {"TLinkToDepositCollectReason", "TDepositCollectReason", 0},
    {"TLinkToCategListItem", "TCategListItem", 1},
    {"TLinkToMidServer", "TCashGroup", 0},
    {"TLinkToRoleItem", "TRole", 0},
    {"TLinkToReportsServer", "TVQReportServer", 0},
    {"TLinkToHallPlanItem", "Tvq7Table", 0},
    {"TLinkToDoserDevice", "TVQ7DoserDev", 0},
    {"TLinkToCOT", "TChangeableOrderType", 0},
    {"TCOT", "TChangeableOrderType", 0},
    {"TLinkToUOT", "TUnchangeableOrderType", 0},
    {"TUOT", "TUnchangeableOrderType", 0},
    {"TLinkToOLAPReportGroup", "Tvq7OlapReportGroup", 0},
    {"TLinkToOLAPReport", "Tvq7OlapReport", 0},
    {"TLinkToRightLevel", "TRight", 0},
    {"TLinkToRightsGroup", "TRightGroup", 0},
    {"TLinkToKbdType", "TKBDType", 0},
    {"TLinkToParameter", "TParameter", 0},
    {"TLinkToFormClass", "TVQ7Form", 0},
    {"TLinkToEventListItem", "TEventListRefItem", 0},
};

// The link types, and the two order-type links the restaurant domain declares.
const TTypeInfo* LinkTypeNamed(std::string_view name) {
  for (const TTypeInfo* info : LinkTypeInfos())
    if (info != nullptr && info->Name == name) return info;
  if (name == "TCOT") return TypeInfoOf<TCOT>();
  if (name == "TUOT") return TypeInfoOf<TUOT>();
  return nullptr;
}

TClass LinkItemClass(std::string_view name) {
  if (TClass cls = GetClass(name)) return cls;
  const std::string_view rest = name.substr(1);
  for (const char* prefix : {"TVQ7", "Tvq7"})
    if (TClass cls = GetClass(std::string(prefix) + std::string(rest))) return cls;
  return nullptr;
}

}  // namespace

std::span<const TLinkTypeRegistration> LinkTypeRegistrations() { return kLinkTypeRows; }

TMenuRegistrationResult RegisterMenuLinkTypes() {
  TMenuRegistrationResult result;
  for (const TLinkTypeRegistration& row : kLinkTypeRows) {
    const TTypeInfo* type = LinkTypeNamed(row.LinkType);
    TClass cls = LinkItemClass(row.ItemClass);
    if (type == nullptr || cls == nullptr) {
      result.Missing.push_back(std::string(row.LinkType) + ": " + row.ItemClass);
      continue;
    }
    RegisterRefPropertyType(type, cls, row.Flags);
    ++result.Registered;
  }
  return result;
}

namespace {

struct TCaptionRegistration {
  TvqComponentAliasGroup Group;
  const char* Name;
  const char* Caption;  // null: the name itself
};

// The captions of the screen and layout components' properties, by band.
const TCaptionRegistration kCaptionRows[] = {
    {cgAppearance, "BLabel", "Button Label"},
    {cgAppearance, "Body", nullptr},
    {cgAppearance, "BorderType", "Border Type"},
    {cgAppearance, "btLeft", "At Left"},
    {cgAppearance, "btRight", "At Right"},
    {cgAppearance, "btTop", "At Top"},
    {cgAppearance, "btBottom", "At Bottom"},
    {cgAppearance, "ButtonBorderColor", "Button Border Color"},
    {cgAppearance, "ButtonBorderWidth", "Button Border Width"},
    {cgAppearance, "ButtonShadowWidth", "Button Shadow Width"},
    {cgAppearance, "SelectedButtonBorderWidth", "Selected Button Border Width"},
    {cgAppearance, "ButtonColor", "Button Color"},
    {cgAppearance, "ButtonGradColor", "Button Grad Color"},
    {cgAppearance, "GradColor", "Grad Color"},
    {cgAppearance, "ButtonFontColor", "Button Font Color"},
    {cgAppearance, "BackGroundColor", "Background Color"},
    {cgAppearance, "ButtonFontType", "Button Font Type"},
    {cgAppearance, "ButtonLabel", "Button Label"},
    {cgAppearance, "ButtonLayout", "Button Layout"},
    {cgAppearance, "ButtonStyle", "Button Style"},
    {cgAppearance, "Colored", nullptr},
    {cgAppearance, "DefCaption", "Default Caption"},
    {cgAppearance, "DoubleHeight", "Double Height"},
    {cgAppearance, "DoubleWidth", "Double Width"},
    {cgAppearance, "FontColor", "Font Color"},
    {cgAppearance, "FontType", "Font Type"},
    {cgAppearance, "FontBold", "Bold"},
    {cgAppearance, "Footer", nullptr},
    {cgAppearance, "Header", nullptr},
    {cgAppearance, "HideEmptyLines", "Hide Empty Lines"},
    {cgAppearance, "HideZeros", "Hide Zeros"},
    {cgAppearance, "HintColor", "Hint Color"},
    {cgAppearance, "ImageIndex", "Picture"},
    {cgAppearance, "LineHeight", "Line Height"},
    {cgAppearance, "PanelStyle", "Panel Style"},
    {cgAppearance, "Picture", nullptr},
    {cgAppearance, "sbHome", "Home"},
    {cgAppearance, "sbEnd", "End"},
    {cgAppearance, "sbNone", "None"},
    {cgAppearance, "sbPgDn", "Page Down"},
    {cgAppearance, "sbPgUp", "Page Up"},
    {cgAppearance, "sbStartLevel", "Initial Level"},
    {cgAppearance, "sbUpLevel", "Level Up"},
    {cgAppearance, "SelColor", "Color (selected)"},
    {cgAppearance, "SelectedButtonColor", "Selected Button Color"},
    {cgAppearance, "SelectedButtonBorderColor", "Sel Button Border"},
    {cgAppearance, "SelFontColor", "Font Color (selected)"},
    {cgAppearance, "ShadowWidth", "Shadow Width"},
    {cgAppearance, "ShowServiceButtons", "Service Buttons"},
    {cgAppearance, "ShowSpecLabels", "Special Labels"},
    {cgAppearance, "slPgDn", "Page Down"},
    {cgAppearance, "slPgUp", "Page Up"},
    {cgAppearance, "slSubItems", "Sub Items"},
    {cgAppearance, "UseGlobalHintColor", "Common Hint Color"},
    {cgAppearance, "SyncProperties", "Synchoronize"},
    {cgAppearance, "WordWrap", "Word Wrap"},
    {cgAppearance, "TextAlign", "Text Align"},
    {cgAppearance, "Charset", nullptr},
    {cgAppearance, "ScrollBarWidth", "Scroll bar width"},
    {cgAppearance, "FormatType", "Format Type"},
    {cgAppearance, "WoScheme", "Without Scheme"},
    {cgAppearance, "CaptionBlink", "Caption Blinking"},
    {cgAppearance, "AltLang", "Alternative language"},
    {cgAppearance, "ButtonFontCharset", "Button Font Charset"},
    {cgAppearance, "Min", "Min value"},
    {cgAppearance, "Max", "Max value"},
    {cgAppearance, "Position", nullptr},
    {cgAppearance, "Blink", nullptr},
    {cgAppearance, "TabVisible", "Tab Visible"},
    {cgAppearance, "TabHeight", "Tab Height"},
    {cgAppearance, "TabPosition", "Tab Position"},
    {cgAppearance, "Style", nullptr},
    {cgAppearance, "MultiLine", nullptr},
    {cgAppearance, "CopeckMode", "Copeck Mode"},
    {cgAppearance, "DotForInt", "Dot for int"},
    {cgAppearance, "Down", nullptr},
    {cgAppearance, "Number", nullptr},
    {cgBehavior, "AltPressed", "Alt Pressed"},
    {cgBehavior, "AutoSize", "Auto Size"},
    {cgBehavior, "ClearOnFirstChar", "Clear on Editing"},
    {cgBehavior, "EditFloat", "Float Value"},
    {cgBehavior, "HideSelection", "Hide Selection"},
    {cgBehavior, "GoDownOnOne", "Skip Empty Levels"},
    {cgBehavior, "MaxLength", "Max Length"},
    {cgBehavior, "NewPage", "New Page"},
    {cgBehavior, "PasswordChar", "Password Char"},
    {cgBehavior, "ReadOnly", "Read Only"},
    {cgBehavior, "SecondsToRefresh", "Refresh Time (secs)"},
    {cgBehavior, "ShowAllButtons", "Show All Buttons"},
    {cgBehavior, "ShowEmpty", "Show Empty"},
    {cgBehavior, "SortType", "Sort Type"},
    {cgBehavior, "Slip", nullptr},
    {cgBehavior, "TouchRange", "Touch Range"},
    {cgBehavior, "Synchronized", nullptr},
    {cgBehavior, "ProcessDigits", "Process Digits"},
    {cgBehavior, "AutoCheck", "Auto Check"},
    {cgBehavior, "EditMask", "Edit Mask"},
    {cgBehavior, "TwoPasses", "Two Passes"},
    {cgBehavior, "LinkedLabel", "Linked Label"},
    {cgConfigurations, "ColorScheme", "Color Scheme"},
    {cgConfigurations, "DeletedScheme", "Deleted Scheme"},
    {cgConfigurations, "FixedScheme", "Fixed Scheme"},
    {cgConfigurations, "ClosedScheme", "Closed Scheme"},
    {cgConfigurations, "PrintedScheme", "Printed Scheme"},
    {cgData, "Category", nullptr},
    {cgData, "CollectionName", "Collection Name"},
    {cgData, "Content", nullptr},
    {cgData, "DataSetName", "DataSet Name"},
    {cgData, "FieldName", "Field Name"},
    {cgData, "ImageFileName", "Image File Name"},
    {cgData, "Filter", nullptr},
    {cgData, "GroupFields", "Grouping"},
    {cgData, "IVars", "Variables"},
    {cgData, "Lines", nullptr},
    {cgData, "PostFix", "Suffix"},
    {cgData, "Prefix", nullptr},
    {cgData, "RepParams", "Parameters"},
    {cgData, "SortKeys", "Sort Order"},
    {cgData, "UnionTables", "Union Tables"},
    {cgData, "CalcFields", "Computable fields"},
    {cgData, "PositionFieldName", "Position"},
    {cgData, "MaxValueFieldName", "Maximum value"},
    {cgData, "DocID", "Document"},
    {cgData, "Params", "Parameters"},
    {cgData, "MaketParams", "Maket Parameters"},
    {cgData, "CubeParams", "Cube Parameters"},
    {cgLayout, "ButtonHeight", "Button Height"},
    {cgLayout, "ButtonWidth", "Button Width"},
    {cgLayout, "ColCount", "Columns Count"},
    {cgLayout, "ExpButtons", "Aux Buttons"},
    {cgLayout, "FixedHeight", "Fixed Height"},
    {cgLayout, "HorAlign", "Horizontal Align"},
    {cgLayout, "InterSize", "Interval"},
    {cgLayout, "Interval", nullptr},
    {cgLayout, "MinColCount", "Min Columns Count"},
    {cgLayout, "MinRowCount", "Min Rows Count"},
    {cgLayout, "RowCount", "Rows Count"},
    {cgLayout, "VerAlign", "Vertical Align"},
    {cgMisc, "AfterFinish", "After Finish"},
    {cgMisc, "BeforeStart", "Before Start"},
    {cgMisc, "SelectorType", "Selector Type"},
    {cgMisc, "Script", nullptr},
    {cgMisc, "Numerate", nullptr},
    {cgMisc, "XmlClass", "XML Class"},
    {cgMisc, "XmlAttr", "XML Attributes"},
    {cgMisc, "XmlTag", "XML Tag"},
    {cgMisc, "XmlSection", "XML Section"},
    {cgMisc, "IsChildMemoXMLAttributes", "Memo is XML attributes"},
    {cgMisc, "ChildXMLTag", "Child XML Tag"},
    {cgMisc, "Items", nullptr},
    {cgMisc, "SelectorPageMName", "Selector Page Name"},
    {cgMisc, "SelectorPageAName", "Selector Page Alt. Name"},
    {cgMisc, "Hint", nullptr},
    {cgMisc, "Operation", nullptr},
    {cgMisc, "Parameter", nullptr},
    {cgMisc, "HideIfNoRight", "Hide If No Rights"},
};

}  // namespace

int RegisterMenuCaptions() {
  for (const TCaptionRegistration& row : kCaptionRows) AddGlobalAlias(row.Name, row.Caption, row.Group);
  return static_cast<int>(std::size(kCaptionRows));
}

}  // namespace vq
