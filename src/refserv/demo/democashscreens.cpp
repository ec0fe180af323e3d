// What the demo chain's cash screens are built from, and what its trade
// groups list: trade-group details
// (one group sells every dish), selector types with their allowed kinds,
// selector groups and pages with buttons, operations in a class, function
// keys, screen forms with variants at three resolutions under the user-forms
// class 43, a form scheme with a form script, and a cash group with two
// stations and a drawer, and the modules the stations can take.
#include <memory>

#include "domain/halls/keyboards.h"
#include "domain/halls/operations.h"
#include "domain/halls/resolutions.h"
#include "domain/halls/screenforms.h"
#include "domain/halls/selectors.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/tradegroups.h"
#include "domain/model/itemsof.h"
#include "domain/periphery/scripts.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

template <class T>
T* NewCashItem(int32_t refNo, int32_t ident, TClass cls = nullptr) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  if (c == nullptr) throw Exception("Demo data: collection #" + std::to_string(refNo) + " is not served");
  auto* item = ObjectAs<T>(static_cast<TObject*>(c->CreateNewItem(ident, cls)));
  if (item == nullptr)
    throw Exception("Demo data: collection " + c->GetNameText() + " makes no " + T::StaticClass()->ClassName());
  return item;
}

void PostActive(TReferentItem* item) {
  if (auto* named = dynamic_cast<TCustomNamedClassifierItem*>(item)) named->SetStatus(rsActive);
  item->Post();
}

void AddTradeDetail(int32_t ident, int32_t group, TTradeObj kind, int32_t object, TTradeGroupDetailFlag flag) {
  auto* detail = NewCashItem<TTradeGroupDetail>(kTradeGroupDetailsRefNo, ident);
  detail->FParent = TLinkToTradeGroup(group);
  detail->FTradeObject = kind;
  detail->FObjectSifr = object;
  detail->FFlag = flag;
  detail->Post();
}

// Lunch sells the sides and a modifier, and not two dishes;
// the evening group sells every dish.
void BuildTradeGroupDetails() {
  AddTradeDetail(1, kDemoLunchGroup, toModiGroup, 2, gdfAdd);
  AddTradeDetail(2, kDemoLunchGroup, toDish, 11, gdfRemove);
  AddTradeDetail(3, kDemoLunchGroup, toDish, 12, gdfRemove);
  AddTradeDetail(4, kDemoLunchGroup, toModifier, 1, gdfAdd);
  auto* whole = RefItemOf<TTradeGroup>(kTradeGroupsRefNo, kDemoWholeMenuGroup);
  if (whole == nullptr) throw Exception("Demo data: no evening trade group");
  whole->BeginEdit();
  whole->SetAllKind(toDish, true);
  whole->Post();
}

// Selector types 1 (menu pages, any kind), 2 (payment pages: currencies
// and function keys) and 3 (pages per item), the main menu group 40 (model
// size 400 x 300) with two pages, a second menu group, a payments group and
// an item-pages group without pages.
void BuildSelectors() {
  const struct {
    int32_t Ident, Parent, Type;
    const char* Name;
  } nodes[] = {{1, 0, 0, "Cash screens"}, {2, 1, 1, "Menu pages"}, {3, 1, 2, "Payment pages"}, {4, 1, 3, "Item pages"}};
  for (const auto& n : nodes) {
    auto* node = NewCashItem<TSelectorHierarhy>(kSelectorHierarhiesRefNo, n.Ident);
    node->SetName(dynstr040(n.Name));
    node->FSelectorType = TSelectorType(static_cast<uint8_t>(n.Type));
    if (n.Parent != 0) node->SetParent(TLinkToSelectorHierarhy(n.Parent));
    node->Post();
  }
  const struct {
    int32_t Ident, Type;
    TTradeObj Kind;
  } usage[] = {{1, 1, toNone}, {2, 2, toCurrency}, {3, 2, toFuncKey}};
  for (const auto& u : usage) {
    auto* row = NewCashItem<TSelectorTypeVSTradeObj>(kSelectorTypeVSTradeObjRefNo, u.Ident);
    row->FSelectorType = TSelectorType(static_cast<uint8_t>(u.Type));
    row->FTradeObj = u.Kind;
    row->Post();
  }
  const struct {
    int32_t Ident, Node;
    const char* Name;
  } groups[] = {{kDemoMainMenuGroup, 2, "Main menu"},
                {41, 3, "Payments"},
                {42, 2, "Bar menu"},
                {kDemoItemPagesGroup, 4, "Document pages"}};
  for (const auto& g : groups) {
    auto* group = NewCashItem<TSelectorGroup>(kSelectorGroupsRefNo, g.Ident);
    group->SetName(dynstr040(g.Name));
    group->SetParent(TLinkToSelectorHierarhy(g.Node));
    // The designer lays out these groups' pages at this model size.
    if (g.Ident == kDemoMainMenuGroup || g.Ident == kDemoItemPagesGroup) {
      group->FFormWidth = 400;
      group->FFormHeight = 300;
    }
    PostActive(group);
  }
  const struct {
    int32_t Ident, Group;
    const char* Name;
  } pages[] = {{1, kDemoMainMenuGroup, "Starters"}, {2, kDemoMainMenuGroup, "Drinks"}, {3, 41, "Pay"}};
  for (const auto& p : pages) {
    auto* page = NewCashItem<TSelector>(kSelectorsRefNo, p.Ident);
    page->SetName(dynstr040(p.Name));
    page->SetSelectorGroup(TLinkToSelectorGroup(p.Group));
    PostActive(page);
  }
  const struct {
    int32_t Ident, Page;
    TTradeObj Kind;
    int32_t Object;
  } buttons[] = {
      {1, 1, toDish, 1}, {2, 1, toDish, 2}, {3, 1, toSelector, 2}, {4, 2, toDish, 281}, {5, 3, toCurrency, 1}};
  for (const auto& b : buttons) {
    auto* button = NewCashItem<TSelectorDetail>(kSelectorDetailsRefNo, b.Ident);
    button->SetSelector(TLinkToSelector(b.Page));
    button->FTradeObject = b.Kind;
    button->FObjectSifr = b.Object;
    button->FOrderNum = b.Ident;
    button->Post();
  }
}

// Three operations of one class (the last inactive) and those that lead to a
// printing scheme's document pages and to a currency type's pages, a key
// group with a key and an empty group that dropped operations fill.
void BuildFunctionKeys() {
  auto* cls = NewCashItem<TVQ7OperationClass>(kOperationClassesRefNo, 1);
  cls->SetName(dynstr040("Order operations"));
  cls->Post();
  const struct {
    int32_t Ident;
    const char* Name;
    bool Active;
  } operations[] = {{kDemoFirstOperation, "Print bill", true},
                    {kDemoFirstOperation + 1, "Split order", true},
                    {kDemoFirstOperation + 2, "Old discount", false},
                    {kDemoDocumentPagesOperation, "Document layout pages", true},
                    {kDemoCurrencyTypePagesOperation, "Currency type pages", true}};
  for (const auto& o : operations) {
    auto* op = NewCashItem<TVQ7Operation>(kOperationsRefNo, o.Ident);
    op->SetOpName(TOperationName(o.Name));
    op->FParent = TLinkToOperationClass(1);
    // Its code is its ident, leaving the next free code to operations made later.
    if (o.Ident == kDemoCurrencyTypePagesOperation) op->SetCode(o.Ident);
    if (o.Active) {
      PostActive(op);
    } else {
      op->SetStatus(rsInactive);
      op->Post();
    }
  }
  const struct {
    int32_t Ident;
    const char* Name;
  } keyGroups[] = {{1, "Order keys"}, {kDemoEmptyKeyGroup, "Payment keys"}};
  for (const auto& g : keyGroups) {
    auto* group = NewCashItem<TVQ7FunctionKeyGroup>(kFunctionKeyGroupsRefNo, g.Ident);
    group->SetName(dynstr040(g.Name));
    PostActive(group);
  }
  auto* key = NewCashItem<TVQ7FunctionKey>(kFunctionKeysRefNo, 1);
  key->SetName(dynstr040("Print bill"));
  key->SetParent(TLinkToFunctionKeyGroup(1));
  key->FFOperation = kDemoFirstOperation;
  key->FEOperation = kDemoFirstOperation;
  PostActive(key);
}

// Resolutions, form classes (43 holds the user forms, an order form under
// it, a check format and a screen-saver note beside), their variants and a
// form scheme with a form script.
void BuildScreenForms() {
  const int32_t sizes[3][2] = {{800, 600}, {1024, 768}, {1280, 1024}};
  for (int32_t r = 1; r <= 3; ++r) {
    auto* resolution = NewCashItem<TDisplayResolution>(kDisplayResolutionsRefNo, r);
    resolution->FWidth = sizes[r - 1][0];
    resolution->FHeight = sizes[r - 1][1];
    PostActive(resolution);
  }
  const struct {
    int32_t Ident, Parent;
    TVQ7FormType Type;
    const char* Name;
  } forms[] = {{kDemoUserForms, 0, ftUnknown, "User forms"},
               {kDemoOrderForm, kDemoUserForms, ftForm, "Order form"},
               {kDemoCheckForm, 0, ftCheckFormat, "Check format"},
               {kDemoNoteForm, 0, ftScreenSaverNote, "Screen saver note"},
               {kDemoReceiptScreenForm, kDemoUserForms, ftUserForm, "Receipt screen"},
               {kDemoReceiptForm, 0, ftCheckFormat, "Receipt"}};
  for (const auto& f : forms) {
    auto* form = NewCashItem<TVQ7Form>(kFormsRefNo, f.Ident);
    form->SetName(dynstr040(f.Name));
    form->FFormType = f.Type;
    // The order form is the one form a complete scheme must cover.
    form->FIsTerminal = f.Ident == kDemoOrderForm;
    if (f.Parent != 0) form->SetParent(TLinkToFormClass(f.Parent));
    form->Post();
  }
  const struct {
    int32_t Ident, Form, Resolution;
    bool Touch;
  } variants[] = {{1, kDemoOrderForm, 1, false},
                  {2, kDemoOrderForm, 2, true},
                  {3, kDemoOrderForm, 3, false},
                  {4, kDemoCheckForm, 1, false},
                  {kDemoReceiptInstance, kDemoReceiptForm, 1, false}};
  for (const auto& v : variants) {
    auto* detail = NewCashItem<TVQ7FormDetail>(kFormDetailsRefNo, v.Ident);
    detail->SetFormClass(TLinkToFormClass(v.Form));
    detail->FResolution = TLinkToDisplayResolution(v.Resolution);
    detail->FTouchScreen = v.Touch;
    PostActive(detail);
    // The check format at 800 x 600 is the one the demo's receipts show.
    if (v.Form != kDemoCheckForm) continue;
    detail->BeginEdit();
    detail->SetBlobString("Form", kDemoReceiptCheckFormat);
    detail->Post();
  }
  // Instances from 500001 on keep event scripts: 500001 holds a pay button and
  // its handler; 500000, the last one without, holds none.
  for (int32_t ident : {500000, 500001}) {
    auto* detail = NewCashItem<TVQ7FormDetail>(kFormDetailsRefNo, ident);
    detail->SetFormClass(TLinkToFormClass(kDemoOrderForm));
    detail->FResolution = TLinkToDisplayResolution(2);
    PostActive(detail);
    if (ident != 500001) continue;
    detail->BeginEdit();
    detail->SetBlobString("Form",
                          "object DesignForm: TvqStoredForm\r\n"
                          "  Width = 640\r\n"
                          "  Height = 480\r\n"
                          "  object btnPay: TGButton\r\n"
                          "    Left = 20\r\n"
                          "    Top = 20\r\n"
                          "    Width = 120\r\n"
                          "    Height = 60\r\n"
                          "    Text = 'Pay'\r\n"
                          "  end\r\n"
                          "  object EventsStorage: TCashFormEventStorage\r\n"
                          "    EventHandlers.Strings = (\r\n"
                          "      'procedure btnPayOnClickScript(Sender: TObject; XCoord, YCoord: integer);'\r\n"
                          "      'begin'\r\n"
                          "      '  { pay }'\r\n"
                          "      'end;')\r\n"
                          "  end\r\n"
                          "end\r\n");
    detail->Post();
  }
  auto* scriptType = NewCashItem<TVQ7PasScriptType>(kScriptTypesRefNo, 1);
  scriptType->SetName(dynstr040("Form scripts"));
  PostActive(scriptType);
  auto* script = NewCashItem<TVQ7PasScript>(kScriptsRefNo, kDemoFormScript);
  script->SetName(dynstr040("Order form script"));
  script->FParent = TLinkToPasScriptType(1);
  // Operations the user may not run are refused on the order form.
  script->GetSomeScript()->SetText(
      "procedure CheckOperation20(Operation, Parameter: integer; var ValidResult, CallNextTime: boolean);\r\n"
      "begin\r\n  ValidResult := VQ7.CashUser.CanDoOperation(Operation);\r\n  CallNextTime := True;\r\nend;");
  PostActive(script);
  auto* scheme = NewCashItem<TFormScheme>(kFormSchemesRefNo, kDemoFormScheme);
  scheme->SetName(dynstr040("Default scheme"));
  auto* detail = ObjectAs<TFormSchemeDetail>(static_cast<TObject*>(scheme->GetDetails()->CreateItem(1)));
  detail->SetFormTypeID(TLinkToFormItem(kDemoOrderForm));
  scheme->Post();
  auto* child = NewCashItem<TFormSchemeChild>(kFormSchemeChildsRefNo, 1);
  child->SetParent(TLinkToFormScheme(kDemoFormScheme));
  child->FLinkSifr = kDemoFormScript;
  child->FLinkRefNo = kScriptsRefNo;
  child->Post();
}

// One script of each kind the manager checks, each reading the station and
// the order as cash stations give them (VQ7 and VQCHECK), under a script
// type whose ident is the kind.
void BuildKindScripts() {
  const struct {
    int32_t Kind;
    const char* TypeName;
    const char* Name;
    const char* Text;
  } scripts[] = {
      {6, "Operation scripts", "Remember the operation",
       "procedure ProcessOperation21(Parameter: integer);\r\nbegin\r\n"
       "  if VQ7.Parameters.BooleanValue(prmUseVisitComment1) then VQ7.RetParam := Parameter\r\n"
       "  else VQ7.RetParam := VQCHECK.CurrentOperation;\r\nend;"},
      {8, "Card scripts", "Card holder of the restaurant",
       "procedure ProcessCardInfo22(VQCardInfo: TVQCardInfo);\r\nbegin\r\n"
       "  if VQCardInfo.Holder = '' then VQCardInfo.Holder := IntToStr(VQ7.RestaurantCode);\r\nend;"},
      {9, "Discount usage rules", "Single order visits only",
       "procedure DiscountUsage23(UsageParameters: TDiscountUsageParameters);\r\nbegin\r\n"
       "  if VQCHECK.Valid and (VQCHECK.CurrentOrder.Visit.COUNT > 1) then UsageParameters.UsageMode := umDeny\r\n"
       "  else UsageParameters.UsageMode := umAllow;\r\nend;"},
      {10, "Award rules", "Awards while the shift is open",
       "procedure AwardPenalties24(UsageParameters: TAwardPenaltiesParameters);\r\nbegin\r\n"
       "  if VQ7.ShiftIsOpened and (VQCHECK.GetOperationCount(vqoDishesSearch) = 0) then\r\n"
       "    UsageParameters.UsageMode := umAuto;\r\nend;"},
      {11, "Receipt analysis", "Note the card of a receipt",
       "procedure ReceiptXMLAnalysis25(AXMLReceiptParameters: TXMLReceiptParameters);\r\nbegin\r\n"
       "  if AXMLReceiptParameters.CardCode <> '' then VQCHECK.StrTag := AXMLReceiptParameters.CardCode\r\n"
       "  else VQ7.StrTag := VQ7.ProgramVersion;\r\nend;"},
      {12, "Order calculation", "No calculation of an empty order",
       "procedure BeforeCalcOrder26(oper: integer; var AAllow: boolean; var AMessage: string);\r\nbegin\r\n"
       "  AAllow := not VQCHECK.Valid or (VQCHECK.CurrentCheckItem <> nil);\r\n"
       "  if not AAllow then AMessage := 'The order is empty';\r\nend;"},
  };
  int32_t ident = kDemoFormScript;
  for (const auto& k : scripts) {
    auto* type = NewCashItem<TVQ7PasScriptType>(kScriptTypesRefNo, k.Kind);
    type->SetName(dynstr040(k.TypeName));
    PostActive(type);
    auto* script = NewCashItem<TVQ7PasScript>(kScriptsRefNo, ++ident);
    script->SetName(dynstr040(k.Name));
    script->FParent = TLinkToPasScriptType(k.Kind);
    script->GetSomeScript()->SetText(k.Text);
    PostActive(script);
  }
}

// Two stations of the first restaurant's cash group (the exchange demo's
// on-line server, made here when that demo is left out), and a drawer at
// the first station (a drawer may move between stations).
void BuildCashStations() {
  if (FindItemByRefNo(kCashGroupsRefNo, 1, false) == nullptr) {
    auto* group = NewCashItem<TCashGroup>(kCashGroupsRefNo, 1, TCashGroupUsual::StaticClass());
    group->SetName(dynstr040("Main cash group"));
    group->FRestaurant = TLinkToRestaurant(1);
    group->SetNetName("CASHSRV1");
    group->Post();
  }
  for (int32_t s = 1; s <= 2; ++s) {
    auto* station = NewCashItem<TCashStation>(kStationsRefNo, s);
    station->SetName(dynstr040("Cash " + std::to_string(s)));
    station->SetNetName("CASH" + std::to_string(s));
    station->FCashGroup = TLinkToCashGroup(1);
    // The class default (5) names a resolution the demo does not hold.
    station->FResolution = TLinkToDisplayResolution(2);
    station->Post();
  }
  auto* drawer = NewCashItem<TVQ7Device>(kDevicesRefNo, kDemoDrawer, TVQ7CashDrawer::StaticClass());
  drawer->SetName(dynstr040("Cash drawer"));
  drawer->FStation = TLinkToStation(1);
  drawer->Post();
}

// The station modules the devices editor offers: a host with two COM and
// two drawer slots, printers (a receipt, a fiscal one and a customer
// display) and a drawer for its slots, a cash group's interface and the
// screen-capture module of the remote view.
void BuildStationModules() {
  constexpr int32_t kStationApp = 0x04;
  constexpr int32_t kGroupApp = 0x08;
  const struct {
    const char* File;
    const char* Name;
    int32_t Class;
    int32_t Flags;
    int32_t Socket;
    int32_t App;
  } modules[] = {
      {"VQHOST.DLL", "Cash station host", 1100, wmfWindows | kSlotCom | kSlotDrawer, 0, kStationApp},
      {"VQPRN.DLL", "Receipt printer", 1180, wmfWindows, kSlotCom, kStationApp},
      {"VQFISC.DLL", "Fiscal printer", 1200, wmfWindows, kSlotCom, kStationApp},
      {"VQDISP.DLL", "Customer display", 1210, wmfWindows, kSlotCom, kStationApp},
      {"VQDRAWER.DLL", "Cash drawer", 1220, wmfWindows, kSlotDrawer, kStationApp},
      {"VQINTF.DLL", "Loyalty interface", 2120, wmfWindows, 0, kGroupApp},
      {"devuderu.dll", "Remote view module", 1101, wmfWindows, 0, kStationApp},
  };
  for (const auto& m : modules) {
    auto module = std::make_unique<TWModDescript>();
    module->FFileName = m.File;
    module->FModIdent = 1;
    module->FVersion = 1;
    module->FVersionInfo = "1.0";
    module->FDispName = m.Name;
    module->FAClass = m.Class;
    module->FFlags = m.Flags;
    module->FSocket = m.Socket;
    module->FAppType = m.App;
    module->FComOut = 2;
    module->FDrwOut = 2;
    GetWorkModDescList(false)->AddSorted(module.release());
  }
}

}  // namespace

void BuildCashScreensDemo() {
  BuildTradeGroupDetails();
  BuildSelectors();
  BuildFunctionKeys();
  BuildScreenForms();
  BuildKindScripts();
  BuildCashStations();
  BuildStationModules();
}

}  // namespace vq
