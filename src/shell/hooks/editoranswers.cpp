#include "shell/hooks/editoranswers.h"

#include <algorithm>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "core/values/stdtypes.h"
#include "core/values/varrecut.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/reftables.h"
#include "domain/meta/ruleidents.h"
#include "domain/model/domaindialogs.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/nameditems.h"
#include "domain/model/propread.h"
#include "domain/money/discounts.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapitems.h"
#include "domain/settings/parameters.h"
#include "domain/settings/paramexceptions.h"
#include "domain/staff/access.h"
#include "domain/staff/aliases.h"
#include "domain/staff/bandedrights.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "inspector/base/propaliases.h"
#include "inspector/base/propapplies.h"
#include "inspector/base/propedit.h"
#include "inspector/base/propreg.h"
#include "inspector/domainrows/accounteditors.h"
#include "inspector/domainrows/dialogeditors.h"
#include "inspector/editors/scalareditors.h"
#include "inspector/editors/valueeditors.h"
#include "inspector/links/linkprop.h"
#include "inspector/prices/tradeaffil.h"
#include "kernel/programcontext.h"
#include "refedit/commands/itemactions.h"
#include "refedit/tools/sysinfo.h"
#include "refedit/window/aliascache.h"
#include "refedit/window/editoptions.h"
#include "refload/propgroups.h"
#include "refs/items/prioritycol.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/server/serverfuncs.h"
#include "refs/sync/logindigest.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"
#include "rtl/typinfo.h"
#include "shell/frame/currentrest.h"
#include "shell/frame/managerhooks.h"
#include "shell/hooks/propapplic.h"
#include "shell/menus/refeditmessages.h"
#include "shell/menus/reportsmenu.h"
#include "ui/dialogs.h"
#include "ui/editorhooks.h"
#include "ui/password.h"

namespace vq {

using namespace propread;

namespace {

tErrorDescr eNoLinkInfo{.Code = 7036,
                        .Raise = 1,
                        .NoLastError = 1,
                        .Format = "Link property \"%s\": no link info in refLinks (no skip info in skipList)",
                        .Level = 1};

constexpr std::int32_t kFullRightsRole = 100008;
constexpr std::int32_t kHiddenEmployee = 9001;
constexpr std::int32_t kWarehouseCube = 2;
constexpr std::int32_t kParamShowCloseOperations = 285;
constexpr std::int32_t kParamDesignerFont = 158;
constexpr std::int32_t kParamLinkChecks = 33;
constexpr std::int32_t kParamRightsVisibility = 132;
constexpr std::int32_t kPasswordTimeout = 300000;
// How deep the visibility walk follows roles and main parents: the data may loop.
constexpr int kMaxVisibilityDepth = 16;

bool gRightsBasedVisibility = false;

TClassInfoItem* InfoOf(TObject* object) { return FindClassInfo(object); }

bool ListHolds(const TStringList& list, std::string_view name) { return list.IndexOf(name) >= 0; }

// The hidden-items list of the class the item reports (a discount: its
// kind's class) holds 0 (every item) or its ident.
bool HiddenByClassInfo(TReferentItem* item) {
  TClassInfoItem* info = FindClassInfo(item->GetRealClass());
  THideItems* hidden = info ? info->GetHideItems() : nullptr;
  if (!hidden) return false;
  for (int i = 0; i < hidden->GetCount(); ++i) {
    auto* entry = static_cast<THideItem*>(hidden->At(i));
    if (entry && (entry->GetIdent() == 0 || entry->GetIdent() == item->GetIdent())) return true;
  }
  return false;
}

// A parameter whose second flag is set is offered only with its access level as a privilege.
bool ParameterAllowed(TObject* parameter) {
  auto* p = ObjectAs<TParameter>(parameter);
  return !p || !p->GetHideNoRight() || UserHasPrivilege(p->FAccessLevel);
}

bool Allowed(TObject* item, int depth);

bool AllowedByRights(TReferentItem* item, int depth) {
  if (Prop(item, "EditRight") && !UserHasRight(static_cast<std::int32_t>(Int(item, "EditRight")))) return false;
  if (auto* employee = ObjectAs<TEmployee>(item)) {
    const int roles = employee->GetRoleCount();
    bool any = roles == 0;
    for (int i = 0; i < roles && !any; ++i) {
      TRole* role = employee->GetRoleItem(i);
      any = role && Allowed(role, depth + 1);
    }
    if (!any) return false;
  }
  if (auto* named = ObjectAs<TCustomNamedClassifierItem>(item)) {
    TCustomNamedClassifierItem* parent = named->GetMainParent();
    if (parent && parent != named && !Allowed(parent, depth + 1)) return false;
  }
  return true;
}

bool AllowedByClassRules(TReferentItem* item) {
  const std::int32_t ident = item->GetIdent();
  if (IsA(item, "TEmployee")) return ident != kHiddenEmployee;
  if (IsA(item, "Tvq7OlapCube")) return Int(item, "CubePurpose") != kWarehouseCube;
  if (auto* role = ObjectAs<TRole>(item))
    return !role->GetPrivileges()->Contains(kPresetPrivilege) || UserHasPrivilege(kPresetPrivilege);
  if (IsA(item, "TParameter")) return ParameterAllowed(item);
  if (auto* exception = ObjectAs<TParameterException>(item))
    return ParameterAllowed(GetParameter(static_cast<std::int32_t>(Int(exception, "Parameter"))));
  if (auto* detail = ObjectAs<TDiscountDetail>(item)) {
    TDiscount* discount = detail->GetDiscount();
    return !discount || IsItemAllowed(discount);
  }
  if (IsA(item, "TVQ7Device")) return ident < 2 || ident > 5;
  const bool closeOperationsShown = RuleParamBoolHook(kParamShowCloseOperations, false);
  if (IsA(item, "TVQ7Operation")) return closeOperationsShown || (ident != 833 && ident != 834);
  if (IsA(item, "TVQ7FunctionKey")) {
    const std::int64_t operation = Int(item, "Operation");
    return closeOperationsShown || (operation != 833 && operation != 834);
  }
  return true;
}

bool Allowed(TObject* object, int depth) {
  if (ShellState().ShowItemsAlways) return true;
  auto* item = ObjectAs<TReferentItem>(object);
  if (!item) return true;
  if (HiddenByClassInfo(item)) return false;
  if (gRightsBasedVisibility && depth < kMaxVisibilityDepth && !AllowedByRights(item, depth)) return false;
  return AllowedByClassRules(item);
}

// The discount kinds' images: by a discount's mode, and by its detail's discount's mode.
constexpr const char* kDiscountImages[2][2] = {{"TDISCOUNT", "TMARKUP"}, {"TDISCOUNTDETAIL", "TMARKUPDETAIL"}};

std::string DiscountImage(TObject* discount, int part) {
  return kDiscountImages[part][EnumIs(discount, "Mode", "dmMarkup") ? 1 : 0];
}

}  // namespace

std::string ClassDefaultProperty(TObject* object) {
  TClassInfoItem* info = InfoOf(object);
  return info ? info->FDefaultProp.Value() : std::string();
}

std::string ClassFocusProperty(TObject* object) {
  TClassInfoItem* info = InfoOf(object);
  return info ? info->FFocusOnProp.Value() : std::string();
}

std::vector<std::string> HiddenProperties(TObject* object, bool reportOnly) {
  std::vector<std::string> names;
  // An item is always known by these: a class info's list never hides them.
  static const char* const kNeverHidden[] = {"ItemIdent", "GUIDString", "Name", "Status"};
  const auto neverHidden = [](const std::string& name) {
    return std::any_of(std::begin(kNeverHidden), std::end(kNeverHidden),
                       [&name](const char* kept) { return SameText(name, kept); });
  };
  if (TClassInfoItem* info = InfoOf(object)) {
    for (int index : {int(ciplHidden), reportOnly ? int(ciplRepOnly) : -1}) {
      if (index < 0) continue;
      const TStringList& list = info->GetPropList(index);
      for (int i = 0; i < list.Count(); ++i)
        if (!neverHidden(list[i])) names.push_back(list[i]);
    }
  }
  if (CurrentManUser().FRole != kFullRightsRole) {
    names.emplace_back("ItemIdent");
    names.emplace_back("GUIDString");
  }
  return names;
}

bool IsEnglishEditedProperty(TObject* object, const std::string& name) {
  TClassInfoItem* info = InfoOf(object);
  return info && ListHolds(info->GetPropList(ciplEngPref), name);
}

bool IsSpecialEditProperty(TObject* object, const std::string& name) {
  TClassInfoItem* info = InfoOf(object);
  if (!info) return false;
  const std::string base = name.substr(0, name.find('^'));
  const TStringList& list = info->GetPropList(ciplSpecEdit);
  if ((ListHolds(list, base) || ListHolds(list, "*")) && !ListHolds(list, "!" + base)) return true;
  return StartsText(name, "viewpropsgroups_");
}

void SetRightsBasedVisibility(bool on) { gRightsBasedVisibility = on; }
bool RightsBasedVisibility() { return gRightsBasedVisibility; }

bool IsItemAllowed(TObject* item) { return Allowed(item, 0); }

std::string ItemImageName(TObject* item) {
  if (!item) return "";
  if (IsA(item, "TModiGroup") && Bool(item, "CommonModifier")) return item->ClassName() + "COMMON";
  if (IsA(item, "TDiscount")) return DiscountImage(item, 0);
  if (auto* detail = ObjectAs<TDiscountDetail>(item)) {
    TDiscount* discount = detail->GetDiscount();
    return discount ? DiscountImage(discount, 1) : kDiscountImages[1][0];
  }
  if (IsA(item, "TMaketScheme") && SetHas(item, "Flags", "msfDocumentViewGroup")) return "TDOCUMENTVIEWGROUP";
  if (IsA(item, "TServiceCheck") && SetHas(item, "Flags", "scQuantityWarning")) return "TSERVICECHECKQNTWARN";
  if (IsA(item, "TCashStation") && IdentOf(item) == 0) return "TCASHSTATIONUNDEFINED";
  if (IsA(item, "Tvq7Table") && EnumIs(item, "HallPlanItemKind", "pikRated")) return "TVQ7RATEDDEVICE";
  if (auto* info = ObjectAs<TClassInfoItem>(item)) {
    const std::string className = info->FNameOfClass.Value();
    if (TClass described = FindClass(className)) {
      const std::string caption = SharedTypeCaption(described);
      if (!caption.empty()) return caption;
    }
    return className;
  }
  return "";
}

std::string SharedTypeCaption(TClass cls) {
  return cls && (ClassIs(cls, "TDiscount") || ClassIs(cls, "TDiscountDetail")) ? "TDISCOUNTMARKUP" : "";
}

void SetEmployeePasswordOnServer(const std::string& server, const std::string& code, const std::string& password) {
  if (password.empty()) throw EBaseReferentException("The new password is empty");
  // Neither password travels: the current one as the proof that answers a
  // challenge, the new one as its salted stored form.
  // The challenge of the session's own user: asked with an empty name.
  const TLoginChallenge challenge = FetchLoginChallenge(server, "", kPasswordTimeout);
  TRPCResults results;
  const bool ok = RPCExecVarRec(
      server, kRefSetEmpPassword,
      {TVarRec(LoginProof("", code, challenge)), TVarRec(SaltedStoredPassword(challenge.Ident, password))}, results,
      kPasswordTimeout);
  // The server refuses only a proof that does not match: the current password was wrong.
  if (!ok) throw EBaseReferentException(Translate("Wrong user name or password"));
}

bool PropertyValueMayBeEmpty(TvqPropertyEditor* editor) {
  if (editor->PropCount == 0 || !editor->AllEqual()) return true;
  TObject* object = editor->GetComponent(0);
  if (object == nullptr) return false;
  if (!editor->Value().empty()) return true;
  std::string name;
  editor->GetName(name);
  if (editor->Required || SameText(name, "Name")) return false;
  if (TReferentItem::IsRequiredProperty(ObjectAs<TReferentItem>(object), name)) return false;
  TClassInfoItem* info = FindClassInfo(object);
  return info == nullptr || info->GetPropList(ciplReq).IndexOf(name) < 0;
}

bool PropertyRowMayMove(TvqPropertyEditor* editor) {
  std::string name;
  editor->GetName(name);
  const std::size_t caret = name.find('^');
  if (caret == std::string::npos) return true;
  TReferentCollection* collection = FindCollectionByName(std::string_view(name).substr(0, caret), false, false);
  return ObjectAs<TCustomPriorityCollection>(collection) == nullptr;
}

std::string ReceiptDesignerDefaultFont() {
  std::string font = RuleParamStringHook(kParamDesignerFont);
  if (font.empty()) font = "Courier New";
  return font.substr(0, 256);
}

bool HasReportServerWithSQLBase() {
  TReferentCollection* servers = GetCollectionByRefNo(kReportServersRefNo, false, false);
  for (int i = 0; servers != nullptr && i < servers->GetCount(); ++i) {
    auto* server = ObjectAs<TVQReportServer>(static_cast<TObject*>(servers->At(i)));
    if (server && server->FExtBaseConf.Value() != 0 && IsItemUsable(server)) return true;
  }
  return false;
}

void RegisterNameEditorsByParameters() {
  // The base class publishes neither name (its descendants do), so the record
  // is made from the type itself: a look-up of the property on the base class
  // finds nothing. Class and name together outrank the class-less records,
  // and among equals the newest wins, so this also covers the tables' name
  // and a later login's choice replaces an earlier one's.
  const struct {
    const char* property;
    int32_t parameter;
  } rows[] = {{"Name", kParamNameMemo}, {"AltName", kParamAltNameMemo}};
  for (const auto& row : rows) {
    const TvqPropertyEditorClass editor = GetParameterShortValue(row.parameter, 0) == kNameMemoValue
                                              ? TPropEditUTF8StringMemo::StaticEditorClass()
                                              : TItemMNameEdit::StaticEditorClass();
    RegisterPropertyEditor(TypeInfoOf<dynstr040>(), TCustomNameOnlyClassifierItem::StaticClass(), row.property, editor);
  }
}

void PrepareManagerAfterLoad() {
  RegisterNameEditorsByParameters();
  if (ManagerIniSettings().Reporting && !HasReportServerWithSQLBase())
    QueryDlgEx(
        "Can not find active report server with link to SQL database: cubes building and reports will not be "
        "available. Please, contact your dealer for further assistance.",
        mtWarning, {"&OK"}, 0, 0);
  SettingsAnalysisAtLogin(ProgramDialogs());
  SetRightsBasedVisibility(RuleParamBoolHook(kParamRightsVisibility, false));
  // The inspector captions follow the aliases and the banded property rights.
  for (int32_t refNo : {kAliasesRefNo, kBandedPropsRightsRefNo}) {
    TAliasNotifier::Instance().Unsubscribe(refNo);
    TAliasNotifier::Instance().Subscribe(refNo);
  }
}

// --- link lists

TLinkPropCallBack::TLinkPropCallBack() : exempt_(std::make_unique<TStringList>()) {
  exempt_->SetCaseSensitive(true);
  exempt_->Add("10.MENUITEMS.AvailabilitySchedule");
  exempt_->Add("10.MENUITEMS.ItemKind");
}

TLinkPropCallBack::~TLinkPropCallBack() = default;

int TLinkPropCallBack::LinkMark(TObject* owner, TObject* item) {
  if (!IsA(owner, "TCashStation") || !IsA(item, "TVQ7Device")) return 0;
  const bool first = SetHas(item, "Flags", "dflDrawerLogAll");
  return first && Int(item, "Station") == IdentOf(owner) ? 2 : 0;
}

void TLinkPropCallBack::CheckLinkListing(TObject* object, const std::string& name) {
  if (!active_) return;
  if (!asked_) {
    asked_ = true;
    active_ = RuleParamStringHook(kParamLinkChecks).find("7036") != std::string::npos;
    if (!active_) return;
  }
  auto* item = ObjectAs<TReferentItem>(object);
  TReferentCollection* collection = item ? item->GetCollection() : nullptr;
  if (!collection) return;
  const std::int32_t refNo = collection->GetRefID();
  auto* links = ObjectAs<TRefLinks>(GetCollectionByRefNo(kRefLinksRefNo, false, false));
  if (links && links->FindLink(refNo, name)) return;
  const std::string key = Format("%d.%s.%s", {refNo, collection->GetNameText(), name});
  if (exempt_->IndexOf(key) >= 0) return;
  ProcessErrorDescr(eNoLinkInfo, {TVarRec(key)});
}

namespace {

std::unique_ptr<TLinkPropCallBack>& CallBackSlot() {
  static std::unique_ptr<TLinkPropCallBack> slot;
  return slot;
}
}  // namespace

TLinkPropCallBack& LinkPropCallBack() {
  if (!CallBackSlot()) CallBackSlot() = std::make_unique<TLinkPropCallBack>();
  return *CallBackSlot();
}

void ResetLinkPropCallBack() { CallBackSlot().reset(); }

void InstallEditorAnswers() {
  ErrorPropertyHook.Set(&ErrorCodePropertyName);
  FocusPropertyHook.Set(&ClassFocusProperty);
  DefaultPropertyHook.Set(&ClassDefaultProperty);
  HiddenPropertiesHook.Set(&HiddenProperties);
  SpecialEditPropertyHook.Set(&IsSpecialEditProperty);
  PropertyShownHook.Set([](TObject* object, const std::string& name) { return IsPropertyApplicable(name, object); });
  // A property that does not apply in the item's present state, or to the
  // object's kind, stays visible but is not edited.
  PropertyEditableHook.Set([](TObject* object, const std::string& name) {
    return PropertyApplies(name, object) && IsPropertyApplicable(name, object);
  });
  ItemAllowedHook.Set(&IsItemAllowed);
  TypeCaptionHook.Set(&SharedTypeCaption);
  // Trade groups kept secret by usage filters are hidden from the other restaurants' managers.
  TradeGroupFilterContextHook.Set([] {
    return TTradeGroupFilterContext{ShellState().SecretFilterSwitch, CurrentRestaurantIdent()};
  });
  // The property editors' notices reach the user as an information box.
  NetworkNameNoticeHook.Set([](const std::string& text) { InformationBoxHook(text); });
  UserSidMessageHook.Set([](const std::string& sid) { InformationBoxHook(sid); });
  // Cube statuses are offered for the reporting server the manager works with.
  ConnectedServerIdentHook.Set(&ConnectedReportingServerIdent);
  // The property groups take their captions from the inspector's aliases.
  PropertyCaptionHook.Set(&PropertyAliasCaptionOf);
  SetEmployeePasswordHook([](const std::string& code, const std::string& password) {
    SetEmployeePasswordOnServer(ShellState().ServerName, code, password);
  });
  // The link editors mark a cash station's own devices and check, before listing, that the link is known.
  AllowEmptyValueHook.Set(&PropertyValueMayBeEmpty);
  AllowRowMoveHook.Set(&PropertyRowMayMove);
  LinkPropFlagsHook.Set([](TObject* owner, TReferentItem* item) {
    return static_cast<std::uint8_t>(LinkPropCallBack().LinkMark(owner, item));
  });
  LinkBeforeListHook.Set([](TvqPropertyEditor* editor) {
    std::string name;
    editor->GetName(name);
    LinkPropCallBack().CheckLinkListing(editor->GetComponent(0), name);
  });
  // The editor's option switch "fc" comes from the program's arguments.
  ProgramArgumentsHook.Set([] { return ShellState().CommandLine; });
  InstallRefEditMessages();
}

}  // namespace vq
