#include "shell/menus/pluginmenu.h"

#include <cctype>

#include "rtl/sysutils.h"

namespace vq {
namespace {

constexpr TMenuGuid kMenuGuidRows[] = {
    {"bsMenu", "{72B3609D-6BD1-4B11-9FF7-A1D892CA9FC5}"},
    {"bbMenu", "{0D68C773-59C5-418D-AEF6-B3790E5514BC}"},
    {"bbCategories", "{51E98BE6-266E-4A30-B23E-CEA1971DD628}"},
    {"bbMenuItemsHierarchies", "{0C6BCE81-9336-462E-BDDB-AD149696FA8D}"},
    {"bbModifiersGroupsCombo", "{55BC0ACE-1233-4FA1-9A46-FC218BAF0ED2}"},
    {"bbModifiersSchemesCombo", "{3F6BE526-1770-4DFE-A918-9E768CC7DD8F}"},
    {"bbModifiers", "{519FCE26-9B81-48A9-A1C5-98D092D8974B}"},
    {"bbModiSchemes", "{8C7B5798-D82B-40F0-8129-B8A6CE047685}"},
    {"bbTariffs", "{ED4D683B-9B73-44EF-A89A-8A0CFD653F15}"},
    {"bbTarifficationTypes", "{3FB83FF3-859C-466E-BCC5-B7758C22C9CC}"},
    {"bbDosingDevices", "{40EFB9E4-638A-4B5F-8AE3-46EB1AB4F794}"},
    {"bbCostTypes", "{563F8037-D5B7-4A57-89FB-6B74812B08C1}"},
    {"bbPrices", "{AE26DB42-E04B-4E61-AFC1-B655B5772614}"},
    {"bbConstants", "{6984D1C4-1C77-4FD2-8E2C-F835F43A4FAC}"},
    {"bbPriceTypesUS", "{3F2973E3-BB6F-4858-84ED-1DC8F6CF2BA6}"},
    {"bbKurses", "{283DDB3E-751D-4C9F-8520-0ECDC0CEF39D}"},
    {"bbCourseUS", "{5044569B-4A43-40A3-8C5D-483FD5B10A43}"},
    {"bsPersonnel", "{C98E03E5-356F-43A2-B526-508DDBEB9823}"},
    {"bbEmployees", "{B42F9B85-3CE2-4003-BBEF-E37AD9014DE6}"},
    {"bbEmployeeGroups", "{48416A51-3F7C-4063-B05E-3DCD4D2D113C}"},
    {"bbConsummators", "{F405FF7C-7808-464E-AC30-E8639580E2A5}"},
    {"bbAwardsPenalties", "{959DF30C-46CA-4DF1-AD4F-702EF6812966}"},
    {"bbBrigades", "{AB7C1C62-834B-4DD5-9E4C-BFD93862BF4A}"},
    {"bbCheckLists", "{BF68E3BD-B2F5-49D2-B825-D32C34FFD158}"},
    {"bbPositions", "{C58EA5A1-A7B6-451E-8518-360665B7CEC6}"},
    {"bbRights", "{5905DD4F-4E9F-4CF3-B293-8FCF34001194}"},
    {"bsOrder", "{FD0AD121-2A16-4CBE-BEB7-72755DD3A4EA}"},
    {"bbPeriods", "{6FB728D9-5253-4A1D-B705-5FF4A16DE9FB}"},
    {"bbTradeGroups", "{BB9E7831-912A-4D9A-AA05-3A14CD0F3635}"},
    {"bbTradeGroupsUs", "{DD159733-DBFF-4A75-A6FC-6F28A0353BCC}"},
    {"bbOrderTypes", "{045E570E-5A4D-41B9-B17B-363816C0EBFF}"},
    {"bbUOT", "{7509011C-5067-40BB-B163-D4BA1D2C7A48}"},
    {"bbUOTUs", "{B472E78C-5F43-412B-83DD-4CE62B50521F}"},
    {"bbGuestTypes", "{2512734E-CF8E-4751-B867-6B51BF4A9950}"},
    {"bbOrderVoids", "{6A365CC8-5FD3-4DC1-908B-A4B9B890D794}"},
    {"bbEntranceCardTypes", "{F21228C2-7DE1-41A4-A8EF-6F245E3D4E1A}"},
    {"sbMoney", "{7A0BB45D-9B57-4D25-90A1-55766DB03335}"},
    {"bbCurrencies", "{66FB18E8-FFDB-4A83-82AC-5259738E148B}"},
    {"bbRateClasses", "{0AE50F1C-E8AF-4847-90DF-703B80077AED}"},
    {"bbFundsAccountingPlaces", "{EB0539A4-D0C0-4C8E-82B8-E045BCB7EA57}"},
    {"bbDefaulters", "{02B2932B-D2A3-4FE3-A067-10981295D058}"},
    {"bbDiscounts", "{9392818B-D1A5-41BB-979E-0127608377E3}"},
    {"bbDiscCompositions", "{6C935439-E13B-4685-8F37-056CF9E63F8E}"},
    {"bbDiscountUs", "{55F66F46-9657-42AB-8438-581341622874}"},
    {"bbBonuses", "{23C71234-6A3B-4D0D-8954-FF9A8CE1986F}"},
    {"bbTaxes", "{90ACF54D-A94D-44A6-854A-061DD4A19987}"},
    {"bbFiscalGroups", "{5CF11C9C-08F8-4054-A9E6-0C11E0E09FAD}"},
    {"bbExemptions", "{5F723D6C-7D4B-4F2C-91F4-168DFFA9C770}"},
    {"bbDepositCollectReasons", "{673D2B63-138B-4769-BA29-E3EF8C9B0C23}"},
    {"sbOptions", "{694CFAA5-0754-4A6D-BD13-4432C5E61A2D}"},
    {"bsScreens", "{97C5DF52-6F0D-48A1-AE66-88EA056A572C}"},
    {"bbSelectors", "{BB31BD7D-DEEB-459C-B495-8107049EEC40}"},
    {"bbFunctionKeys", "{56E147FD-2C16-4970-AC4D-5AD404A8BA69}"},
    {"bbSelectorUs", "{90769661-3A5C-410E-AC67-82608AAE14F1}"},
    {"bbForms", "{3C297910-4393-40D6-BA3C-5D22E3FEB626}"},
    {"bbFormSchemes", "{22528EC0-59B8-4222-A62A-FB520CACA8B8}"},
    {"bbFormSchemesUs", "{54201DB7-671D-4AF5-9C4E-0478CE823095}"},
    {"bbColorSchemes", "{D703B1FE-DF51-4BEC-874B-1B334BAA4001}"},
    {"bbColorSchemesUs", "{B7C8DB16-838E-400F-8626-140C32E690EF}"},
    {"bbStickyNotes", "{1E5DEAE5-D26B-446D-8388-C12000C1261D}"},
    {"bbStickyNotesUs", "{0791F349-0EB0-4CA9-87AC-D006218BD403}"},
    {"bbImages", "{B40F7662-26FD-41E8-9B93-614AA1D9D7B5}"},
    {"bsTables", "{42A9BB39-184F-4EDB-AAFD-7119B52112CB}"},
    {"bbPlans", "{E9C8DA0F-361E-42C2-9635-3BE9404E8B7C}"},
    {"bbTables", "{EC81C365-0846-491C-B4F6-4AD5CB853518}"},
    {"bbTableAttributes", "{260D64A3-3EBB-4AD3-A9D2-FCAD15A3AC1F}"},
    {"bsKeyboards", "{938C9974-F92A-46A2-8292-1CA8A450FCE9}"},
    {"bbKeyboards", "{8AC1C4D8-1532-4BA9-9701-F204BCA4679D}"},
    {"bbKeyboardsUs", "{A8F1CC26-8C3D-4F92-8067-CB7D2218C389}"},
    {"bsPrinting", "{8F6C032E-3882-4A7E-97A1-F6CCE28C2CCA}"},
    {"bbDocuments", "{B97F5A16-9FF4-403F-AF4B-59F76B39716E}"},
    {"bbPrintingSchemes", "{20775706-F2EC-40F6-8A2D-EB5732E44B48}"},
    {"bbDocumentsUs", "{3547AB27-984F-4934-8A54-510844998611}"},
    {"bbChecks", "{77E37089-EA97-4ECC-81EA-3719D9449591}"},
    {"bbSchemesUs", "{161C8FE4-DB84-4A4D-A94E-0F3129B65432}"},
    {"bbPrinterPurposes", "{D3D7A359-01B7-4A4E-8C30-007F1AB92CE6}"},
    {"bbIR", "{97ECAF72-8A56-474C-BF19-8E10946E5AAD}"},
    {"bbIRDataSetGroups", "{E7C26E18-E6AE-4F6E-A93E-46EE95CA9EB8}"},
    {"bbIRReport", "{EE838876-7821-4519-A2CC-31A4C04FB020}"},
    {"bsOLAPReports", "{D32D5BF2-AE5C-47DB-B316-6B622D9EAE2B}"},
    {"bbCubes", "{E2D0256D-6FC6-4DC4-8369-7C5853B0463A}"},
    {"bbRepGroups", "{DB828252-F76A-4804-9128-61B01CCED7D6}"},
    {"bbScheduledReports", "{B390E143-25C8-4D76-8831-69F3163ACF83}"},
    {"bbReportingServers", "{CB81343E-21A8-4902-955A-0916B708B1BD}"},
    {"bsHeadOffice", "{63D7E41F-4208-434A-A5A4-A7900D92E582}"},
    {"bbRestaraunts", "{A55E3187-6C6E-4492-A909-A68E7614DAAC}"},
    {"bbConceptions", "{E2632E83-D2B9-4036-B372-63F87AFFA92F}"},
    {"bbRegions", "{C5147D74-B8F7-4861-8986-3D1F257C9BE7}"},
    {"bbFranchises", "{98BED77C-490E-40F5-B143-8752FC4E6C8E}"},
    {"bbBusinessPeriods", "{64096919-DBE5-46D8-BFAB-CA4E78F5F94F}"},
    {"bbBusinessPeriodsUs", "{61702B90-1F0F-4B44-A29F-833D1C165BB4}"},
    {"bbParameters", "{5E9EA637-DAFF-4A7E-A1BC-B9F918091667}"},
    {"bbParamUs", "{DE777611-5651-45A7-8480-E632BA11DD52}"},
    {"bbExtendedProps", "{C24FD93F-C152-4227-877D-BC8FB102DC1C}"},
    {"bsReports", "{CCAF642E-422B-4F53-BC13-C14CC5290852}"},
    {"bsService", "{74A976F9-E493-49F9-8504-8FF68015606B}"},
    {"bbStations", "{27EA371C-3922-4E02-84AB-19349CFCA9A2}"},
    {"bsSync", "{622B4B06-F128-4693-BF09-0CAB16DB235F}"},
    {"bbSyncOn", "{B386A447-281F-45D7-8669-257A200B5DB9}"},
    {"bbSyncOff", "{AF461722-A841-4F32-BD89-8734E3E8C849}"},
    {"bbSaveReferences", "{62D81E71-FC36-483A-81E3-F47E7F686C74}"},
    {"bbCollectMidData", "{0D894C47-9DF4-4823-A6F9-05438ED04F7F}"},
    {"bbDrawersUs", "{F5975DB8-E987-4DDB-81F0-9B4FB53219EA}"},
    {"bbDosersUs", "{E411906C-E807-4893-8E93-D17C16B4A414}"},
    {"", "{B3FD9D3B-4E9C-4E9E-8CAB-AAD0033312A0}"},
    {"bsiInputDeviceProcess", "{97DE6705-B7CE-4248-85CA-3933F469DF86}"},
    {"bbMCR", "{0D228AA4-002A-4F8E-973D-B5306B11BC79}"},
    {"bbBefProcess", "{1D884CE9-C184-4339-8CE3-ED543B608541}"},
    {"bbAftProcess", "{E8E2050E-9382-4431-B4BF-F7F7BAC18887}"},
    {"bbLookUpItemsBlockLists", "{D2C45D2F-E59E-4D56-BCDE-361ACF966D70}"},
    {"bbInterfaces", "{901C6F40-D2DE-4E4C-8BB5-5C59D1F9C5ED}"},
    {"bbScripts", "{97273BD9-3A5D-40BC-B0F0-D4E9B62D71DC}"},
    {"bbShowOperations", "{AB6DF317-894B-4774-AFE9-63BC161518CD}"},
    {"bsiManager", "{976AC5AB-4415-478A-9490-BC38A2B35286}"},
    {"bbInspector", "{DEEB03B9-76C1-4D01-B1A4-CC9AFD43530A}"},
    {"bbLog", "{6762D908-E8EF-4E92-A0F8-7820BFFA5D93}"},
    {"bbStylesEditor", "{30AA5BDB-1544-4A72-931A-05BF804057A8}"},
    {"bbRepRights", "{DF889B3D-8EFF-4EC5-A6B0-CEB76A52162D}"},
    {"bsExport", "{C42E3282-01AD-4D44-9C1B-83CAAA33B9CD}"},
    {"bbExportXML", "{D95619F6-97BD-4A31-9F67-004748F1843A}"},
    {"bbSQLExchange", "{694A84BD-C6CB-4188-90EF-C5E66657ECAA}"},
    {"bbCBExport", "{F1CF1DC6-C4B8-43D9-9DBB-E53D94C32777}"},
    {"bbOrbilinkExport", "{5EC75FF8-0D7A-4434-BEE3-0BBA79708515}"},
    {"bbExportPDABitmaps", "{1BEE59BF-23DA-47EC-8346-ADA11E8ACE37}"},
    {"bbPicsDLLExport", "{BDAC5B1F-DDBA-433D-9ED6-0059E9E0DA88}"},
    {"bbPicsRESExport", "{22555752-034B-46CF-AF6E-FC8F20FAABF2}"},
    {"bbExtBaseConfigs", "{3ACB1C48-F86A-48B5-80C7-5E3CBFCA168A}"},
    {"btnCellarbyConfigs", "{D6BCD09B-8A8D-4D13-AEED-E495BB024F36}"},
    {"bbExportWebReports", "{2E900955-E4C6-4074-A990-573932DE52E6}"},
    {"bbExportWebUsers", "{16E2335C-6F69-44E3-A96B-A62BB9DBF888}"},
    {"bsImport", "{213450B0-6E41-464C-9EAE-E7F56299C928}"},
    {"bbImportCostCB", "{96EC4198-5EA9-42C1-8571-D1821410F8A6}"},
    {"bbXMLExchange", "{FE2B1D56-57B7-4B28-9340-05C2748A8933}"},
    {"bbLinkedSystemsConfs", "{71DFD653-823B-468D-8695-1959060DE1E3}"},
    {"bbLinkedSystemsConfsUse", "{2663ED74-EEC7-4D52-B6F4-923ED2CB6FBA}"},
    {"bbDataBackup", "{E4E4EAF8-312F-4589-BFF0-82D572543430}"},
    {"bbDataRestore", "{663FC00B-7F29-4CD1-90A7-0824A6AF75B6}"},
    {"bbRecalcCubes", "{E8803408-EA8E-489C-9774-4EA91DF20BD9}"},
    {"bbRecalAllPrices", "{D9AA3611-B7B4-44A4-A48B-215338A4EC32}"},
    {"bbCommonShifts", "{9015F446-985D-4AFC-9949-49749A6CC58E}"},
    {"bbClosedReceipts", "{4A241F5D-70FA-4F7D-99E6-3CF813774270}"},
    {"bsiDataUser", "{6569FC2A-225C-4421-952B-CE352B102F78}"},
    {"bsRestaurant", "{66674A8E-C904-4374-B09D-9BD32004BE2D}"},
    {"bsiHelp", "{94F1C58E-6D4E-4243-B35C-53F6A9714B46}"},
    {"bbSystemInfo", "{73DA627D-EF90-4FE9-A6D6-F647C4B88F19}"},
    {"bccTradeGroup", "{33C8A6EC-BE5A-4472-AC53-36C0A53663AA}"},
    {"bsTradeGroup", "{D436346D-C4AB-4261-A43B-EDCBC0025409}"},
    {"bbIncOnly", "{EB5D79C3-6255-4C75-8EA9-9385747BE344}"},
    {"bsiDebug", "{17DE3F2E-9F34-4A63-9217-CA004129FFB0}"},
    {"bbDebugOn", "{4C7865F7-6B38-49A8-A279-82C104F6E223}"},
    {"bbDebugOff", "{5E4184C1-398E-4C60-A83E-F5497DD7DA9D}"},
    {"dxBarButton1", "{B1B3CF7C-E5BF-4A30-985D-58AFA2C51C39}"},
    {"bsPlugins", "{4A890664-BD4E-4670-8AFA-BCA404E01774}"},
    {"bbPluginsDummyButton", "{50EFAF5B-1D7E-4569-956B-A9F63A5072C0}"},
    {"bbEventLogTool", "{90F6E578-DFAB-4014-916E-44475389FC72}"},
    {"bbLocalRests", "{F7267C4B-5175-4B23-B72D-CCA2CC93996F}"},
    {"bbEntities", "{C2CF226E-41B2-4158-8CBA-859BD00AFD08}"},
    {"bbDeliveryZones", "{91E99F1B-6635-4153-9137-3A363EA4E630}"},
    {"bsCustomization", "{ACD8EB5B-0355-4E87-A372-1167E45EA507}"},
    {"bbEnumsTypesInfos", "{D7547D7A-B17C-45A6-8706-9616C74E5916}"},
    {"bbEventList", "{D6026DEE-2BBD-4A64-98DC-B3248BD4F1DE}"},
    {"bsiSyncRest", "{2501EDBE-D488-4EF6-A48C-7DEEC2C3931A}"},
    {"bsiSyncConc", "{A2B19802-6303-48D2-B06F-DBD129FB3FC5}"},
    {"bsiSyncFran", "{F1AC8E8C-AE5D-4CFE-A323-4062E01BE6D3}"},
    {"bbrefseditSyncMenu", "{C12668E3-6740-4DB3-BED9-FBFDC62CF7E5}"},
    {"bbEventLog", "{903578EF-2B49-4B87-A3AA-BCFA6D8D2D61}"},
    {"bbDsiplayResolutions", "{8DA0DF2A-EF89-4390-9059-4B9747B81EA0}"},
    {"bbFiscDevTypes", "{FD0306A1-CEEA-45FB-9D18-619A5682E431}"},
    {"bbDebugConsole", "{D25ED83E-A0A2-49DA-97AE-373CCB82013E}"},
    {"bbSyncRefsRequests", "{2F5117EE-8055-46AD-9602-86AE383D10FD}"},
};

constexpr std::string_view kPluginItemPrefix = "bbPluginMenuItemGUID";

}  // namespace

std::span<const TMenuGuid> BuiltInMenuGuids() { return kMenuGuidRows; }

bool TMenuGuidTable::Add(std::string_view guid, std::string_view name) {
  return entries_.emplace(UpperCase(guid), std::make_pair(std::string(guid), std::string(name))).second;
}

void TMenuGuidTable::AddBuiltIns() {
  for (const TMenuGuid& row : kMenuGuidRows) Add(row.Guid, row.Name);
}

std::optional<std::string> TMenuGuidTable::FindItemByGuid(std::string_view guid) const {
  const auto it = entries_.find(UpperCase(guid));
  if (it == entries_.end()) return std::nullopt;
  return it->second.second;
}

std::optional<std::string> TMenuGuidTable::FindGuidByItem(std::string_view name) const {
  if (name.empty()) return std::nullopt;
  for (const auto& [key, entry] : entries_)
    if (entry.second == name) return entry.first;
  return std::nullopt;
}

std::string PluginMenuItemName(std::string_view guid) {
  std::string name(kPluginItemPrefix);
  for (const char c : guid)
    if (c != '{' && c != '-' && c != '}') name += c;
  return name;
}

std::string GuidOfPluginMenuItem(std::string_view name) {
  if (name.size() != kPluginItemPrefix.size() + 32 ||
      !SameText(name.substr(0, kPluginItemPrefix.size()), kPluginItemPrefix))
    return {};
  const std::string_view hex = name.substr(kPluginItemPrefix.size());
  for (const char c : hex)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
  std::string guid = "{";
  std::size_t at = 0;
  for (const std::size_t length : {8, 4, 4, 4, 12}) {
    if (at > 0) guid += '-';
    guid += hex.substr(at, length);
    at += length;
  }
  return guid + "}";
}

}  // namespace vq
