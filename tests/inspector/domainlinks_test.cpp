// The domain link editors and narrowed enumerations, rule row by rule row,
// over real domain collections: what each drop-down offers, what target a
// row works out from the inspected objects, and the rename question of a
// combo modifier's menu item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/collection_fixture.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/operations.h"
#include "domain/halls/selectors.h"
#include "domain/halls/selectortypes.h"
#include "domain/halls/selectorusage.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain/menu/tradegroups.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/generatedprops.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapfields.h"
#include "domain/olap/olapitems.h"
#include "domain/olap/reportitems.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/servicechecks.h"
#include "domain/settings/parameters.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "inspector/links/domainlinks.h"
#include "inspector/links/linklists.h"
#include "inspector/links/suitfilters.h"
#include "inspector/prices/tradeaffil.h"
#include "inspector/xsd/xsdlinks.h"
#include "kernel/kernel_test_support.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"
#include "ui/dialogs.h"

namespace vq::test {
namespace {

class DomainLinks : public KernelFixture {
 protected:
  DomainLinks() { StartBaseReferenceManager(false, "STATION1"); }
  ~DomainLinks() override { StopBaseReferenceManager(); }

  // The idents an editor of class E offers for prop of the objects, in list order.
  template <class E>
  std::vector<int32_t> Offered(std::vector<TObject*> objects, const char* prop) {
    E editor(nullptr, int(objects.size()), nullptr);
    Bind(editor, objects, prop);
    std::vector<int32_t> idents;
    editor.GetValues([&](const std::string&, TObject* object) {
      if (auto* item = ObjectAs<TReferentItem>(object)) idents.push_back(item->GetIdent());
    });
    return idents;
  }
  static void Bind(TvqPropertyEditor& editor, const std::vector<TObject*>& objects, const char* prop) {
    for (size_t i = 0; i < objects.size(); ++i)
      editor.SetPropEntry(int(i), objects[i], objects[i]->ClassType()->FindProperty(prop));
  }
};

TEST_F(DomainLinks, EveryRuleRowBelongsToAnEditorClassOfThatName) {
  // A row nobody's class name reaches would silently never apply.
  std::vector<TvqPropertyEditorClass> classes{TDiscountEdit::StaticEditorClass(),
                                              TCurrencyDiscountEdit::StaticEditorClass(),
                                              TDefaultSelectorEdit::StaticEditorClass(),
                                              TDiscCategoryEdit::StaticEditorClass(),
                                              TSelectorTypeEdit::StaticEditorClass(),
                                              TParameterIntegerEdit::StaticEditorClass(),
                                              TDefaultModifierEdit::StaticEditorClass(),
                                              TFormulaFilterEdit::StaticEditorClass(),
                                              TMcrObjectEdit::StaticEditorClass(),
                                              TSelPageParameterEdit::StaticEditorClass(),
                                              TOperationEdit::StaticEditorClass(),
                                              TEOperationEdit::StaticEditorClass(),
                                              TFOperationEdit::StaticEditorClass(),
                                              TMcrAlgorithmEdit::StaticEditorClass(),
                                              TCurrencyMcrAlgorithmEdit::StaticEditorClass(),
                                              TDiscountMcrAlgorithmEdit::StaticEditorClass(),
                                              TServiceCheckMaketProperty::StaticEditorClass(),
                                              TEditRightEdit::StaticEditorClass(),
                                              TDocumentViewMaketEditor::StaticEditorClass(),
                                              TServiceCheckPrinterEditor::StaticEditorClass(),
                                              TModifierComboMenuItemProperty::StaticEditorClass(),
                                              TTaxDishRuleTaxRateEdit::StaticEditorClass(),
                                              TClassificationElementEdit::StaticEditorClass(),
                                              TSelectorGroupElementEdit::StaticEditorClass(),
                                              TDosingDeviceEditor::StaticEditorClass(),
                                              TLinkToExtBaseConfigNoPresetsProperty::StaticEditorClass()};
  for (const TDomainLinkRule& rule : DomainLinkRules()) {
    bool found = false;
    for (auto cls : classes) found = found || std::string(cls->Name) == rule.Editor;
    EXPECT_TRUE(found) << rule.Editor;
  }
  EXPECT_EQ(DomainLinkRules().size(), classes.size());
}

TEST_F(DomainLinks, SelectorTypesZeroAnd256AreNeverOfferedAndUnusedTypesNeither) {
  auto* types = RegisterLoaded<TVQ7SelectorTypes>(kSelectorTypesRefNo, "SELECTORTYPES");
  RefCollectionNames()[size_t(kSelectorTypeVSTradeObjRefNo)] = "SELECTORTYPEVSTRADEOBJ";
  auto* usage = new TReferentCollection(TSelectorTypeVSTradeObj::StaticClass(), 8, 8);
  usage->SetName("SELECTORTYPEVSTRADEOBJ");
  usage->MarkLoaded();
  for (int32_t ident : {1, 2, 3, 255, 256}) {
    auto* t = static_cast<TVQ7SelectorType*>(types->CreateItem(ident));
    t->FName = dynstr040("Type " + std::to_string(ident));
  }
  struct Row {
    int32_t ident, type;
    TTradeObj kind;
  } rows[] = {{1, 1, toNone}, {2, 3, toSelector}, {3, 255, toDish}, {4, 0, toNone}};
  for (const Row& r : rows) {
    auto* row = static_cast<TSelectorTypeVSTradeObj*>(usage->CreateItem(r.ident));
    row->FSelectorType = TSelectorType(uint8_t(r.type));
    row->FTradeObj = r.kind;
  }
  const TSelectorUsageTable table = BuildSelectorUsageTable();
  EXPECT_TRUE(table[1][1] && table[1][27]) << "kind 0 stands for kinds 1 to 27";
  EXPECT_FALSE(table[1][0]);
  EXPECT_TRUE(table[3][toSelector] && !table[3][toDish]);

  TSelectorHierarhy node;
  EXPECT_EQ(Offered<TSelectorTypeEdit>({&node}, "SelectorType"), (std::vector<int32_t>{1, 3, 255}))
      << "2 has no usage row; 256 is out of range even with a row of type 0";
}

TEST_F(DomainLinks, ExternalBasePresetsAreNotOffered) {
  auto* bases = RegisterLoaded<TExtBaseConfigs>(kExtBaseConfigsRefNo, "EXTBASECONFIGS");
  for (int32_t ident : {5, 999999, 1000000, 1000001}) {
    auto* b = static_cast<TExtBaseConfig*>(bases->CreateItem(ident));
    b->FName = dynstr040("Base " + std::to_string(ident));
    b->FStatus = rsActive;
  }
  TVQReportServer server;
  TLinkToExtBaseConfigNoPresetsProperty editor(nullptr, 1, nullptr);
  editor.SetPropEntry(0, &server, server.ClassType()->FindProperty("Name"));
  std::vector<int32_t> offered;
  for (int32_t i = 0; i < bases->GetCount(); ++i) {
    auto* item = static_cast<TReferentItem*>(bases->GetItem(i));
    TSuitableItemInfo info;
    info.Instance = static_cast<TObject*>(&server);
    info.Item = item;
    if (editor.SuitableItem(info)) offered.push_back(item->GetIdent());
  }
  EXPECT_EQ(offered, (std::vector<int32_t>{1000000, 1000001}));
}

TEST_F(DomainLinks, TargetsWorkedOutFromTheInspectedObjects) {
  TSelector a, b, c;
  a.FGoToOperation = 401;
  b.FGoToOperation = 401;
  c.FGoToOperation = 400;
  TPriceFormula plain, modifier, group, combo, none;
  plain.FScope = fsClassifier;
  modifier.FScope = fsModifier;
  group.FScope = fsModiGroup;
  combo.FScope = fsModifierCombo;
  none.FScope = fsNone;
  struct Case {
    const char* what;
    TvqPropertyEditorClass editor;
    std::vector<TObject*> objects;
    const char* prop;
    int32_t target;
  } cases[] = {
      {"selectors sharing an operation", TSelPageParameterEdit::StaticEditorClass(), {&a, &b}, "RefParameter", 15},
      {"selectors with different operations", TSelPageParameterEdit::StaticEditorClass(), {&a, &c}, "RefParameter", 0},
      {"one selector", TSelPageParameterEdit::StaticEditorClass(), {&c}, "RefParameter", 13},
      {"a classifier formula", TFormulaFilterEdit::StaticEditorClass(), {&plain}, "Scope", kClassificatorGroupsRefNo},
      {"modifier and combo modifier share a target? no: scopes differ",
       TFormulaFilterEdit::StaticEditorClass(),
       {&modifier, &combo},
       "Scope",
       0},
      {"a combo modifier formula", TFormulaFilterEdit::StaticEditorClass(), {&combo}, "Scope", kModifiersRefNo},
      {"a modifier-group formula", TFormulaFilterEdit::StaticEditorClass(), {&group}, "Scope", kModiGroupsRefNo},
      {"two scopes", TFormulaFilterEdit::StaticEditorClass(), {&plain, &group}, "Scope", 0},
      {"no scope", TFormulaFilterEdit::StaticEditorClass(), {&none}, "Scope", 0},
  };
  for (const Case& k : cases) {
    std::unique_ptr<TvqPropertyEditor> editor(k.editor->Create(nullptr, int(k.objects.size()), nullptr));
    editor->SetDialogs(test::CurrentProgramDialogs());
    Bind(*editor, k.objects, k.prop);
    EXPECT_EQ(static_cast<TRefProperty&>(*editor).GetRefName(), k.target) << k.what;
  }
  TSelPageParameterEdit page(nullptr, 1, nullptr);
  EXPECT_EQ(page.GetAnyValueCaption(), "[Any value]");
}

TEST_F(DomainLinks, OperationsAndDiscountsByTheirFlags) {
  auto* operations = RegisterLoaded<TVQ7Operations>(kOperationsRefNo, "OPERATIONS");
  auto* discounts = RegisterLoaded<TDiscountsClassifier>(kDiscountsRefNo, "DISCOUNTS");
  auto op = [&](int32_t ident, bool empty, bool filled) {
    auto* o = static_cast<TVQ7Operation*>(operations->CreateItem(ident));
    o->FName = dynstr040("Op " + std::to_string(ident));
    o->FStatus = rsActive;
    o->SetSysFlag(ofCanBeEmptyOp, empty);
    o->SetSysFlag(ofCanBeFilledOp, filled);
  };
  op(1, true, false);
  op(2, false, true);
  op(3, true, true);
  op(4, false, false);
  auto disc = [&](int32_t ident, int32_t charge, TMoneyDistributionMode discMode, TMoneyDistributionMode surplus) {
    auto* d = ObjectAs<TDiscount>(static_cast<TObject*>(discounts->CreateItem(ident)));
    d->FName = dynstr040("D" + std::to_string(ident));
    d->FStatus = rsActive;
    d->FChargeMenuItem = TLinkToVQ7MenuItemUsual(charge);
    d->FDiscountDistrMode = discMode;
    d->FSurplusDistrMode = surplus;
  };
  disc(11, 0, mdmNone, mdmNone);
  disc(12, 7, mdmNone, mdmNone);
  disc(13, 0, TMoneyDistributionMode(1), mdmNone);
  disc(14, 0, mdmNone, TMoneyDistributionMode(1));
  TVQ7FunctionKey key;
  TCurrency currency;
  EXPECT_EQ(Offered<TEOperationEdit>({&key}, "EOperation"), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(Offered<TFOperationEdit>({&key}, "EOperation"), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(Offered<TOperationEdit>({&key}, "EOperation"), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(Offered<TCurrencyDiscountEdit>({&currency}, "Discount"), (std::vector<int32_t>{11}))
      << "a charge menu item or a distribution mode rules a discount out";
}

TEST_F(DomainLinks, ParameterSpecificCandidates) {
  TDiscount discount, markup, undistributed;
  markup.FMode = dmMarkup;
  undistributed.FDiscountObjectType = dotUndistrMarkup;
  TClassificatorGroup classification(3 * 256), category(3 * 256 + 2);
  TVQ7Document report, fiscalReport, plainDoc;
  report.FIsReport = true;
  fiscalReport.FIsReport = true;
  fiscalReport.FIsFiscal = true;
  struct Case {
    int32_t parameter;
    TReferentItem* candidate;
    bool admitted;
  } cases[] = {
      {275, &discount, true},      {275, &markup, false},   {276, &markup, true},   {276, &discount, false},
      {348, &undistributed, true}, {348, &discount, false}, {100, &markup, true},   {85, &classification, true},
      {85, &category, false},      {347, &category, false}, {100, &category, true}, {238, &report, true},
      {238, &fiscalReport, false}, {238, &plainDoc, false}, {239, &plainDoc, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParameterAdmits(c.parameter, c.candidate), c.admitted)
        << c.parameter << " " << c.candidate->ClassName() << " " << c.candidate->GetIdent();
}

TEST_F(DomainLinks, NarrowedEnumerations) {
  TMcrAlgorithm script, dll;
  dll.FAlgType = mcrDLL70;
  Tvq7OlapCubeField dimension, plainFact, movable;
  dimension.FAxis = daVertDim;
  plainFact.FAxis = daFact;
  plainFact.FCalculationType = fcmAggregate;
  movable.FAxis = daFact;
  movable.FFlags.Include(tfChangeable);
  struct Case {
    const char* what;
    TvqPropertyEditorClass editor;
    std::vector<TObject*> objects;
    const char* prop;
    std::vector<int64_t> hidden;
    std::vector<int64_t> shown;
  } cases[] = {
      {"script header for script algorithms",
       TMCRObjectTypeEdit::StaticEditorClass(),
       {&script},
       "ObjType",
       {},
       {mtScriptHeader, mtCurrency}},
      {"no script header once one algorithm is no script",
       TMCRObjectTypeEdit::StaticEditorClass(),
       {&script, &dll},
       "ObjType",
       {mtScriptHeader},
       {mtCurrency}},
      {"a dimension moves between dimension axes, not to the facts",
       TOlapFieldAxisEdit::StaticEditorClass(),
       {&dimension},
       "Axis",
       {daFact},
       {daVertDim, daHorDim, daOutDim}},
      {"only the axes every field may take",
       TOlapFieldAxisEdit::StaticEditorClass(),
       {&movable, &plainFact},
       "Axis",
       {daVertDim, daHorDim},
       {daFact}},
  };
  for (const Case& k : cases) {
    std::unique_ptr<TvqPropertyEditor> editor(k.editor->Create(nullptr, int(k.objects.size()), nullptr));
    editor->SetDialogs(test::CurrentProgramDialogs());
    Bind(*editor, k.objects, k.prop);
    auto& e = static_cast<TDomainEnumProperty&>(*editor);
    for (int64_t v : k.hidden) EXPECT_FALSE(e.SuitableIndex(v)) << k.what << " " << v;
    for (int64_t v : k.shown) EXPECT_TRUE(e.SuitableIndex(v)) << k.what << " " << v;
  }
  TTradeAffiliationEdit affiliation(nullptr, 0, nullptr);
  std::vector<int64_t> offered;
  for (int64_t v = gatNone; v <= gatParentRemovedInh; ++v)
    if (affiliation.Rule()->Offers(affiliation, v)) offered.push_back(v);
  EXPECT_EQ(offered, (std::vector<int64_t>{gatInherited, gatAdded, gatRemoved}));
  TCubeSourceTypeProperty source(nullptr, 0, nullptr);
  EXPECT_FALSE(source.Rule()->Offers(source, cstPRM));
  EXPECT_TRUE(source.Rule()->Offers(source, cstSQL));
}

TEST_F(DomainLinks, ACubeFieldsCalculationModesFollowItsCubesScheme) {
  auto* schemes = RegisterLoaded<Tvq7OlapCubeSchemes>(kOlapCubeSchemesRefNo, "OLAPCUBESCHEMES");
  auto* cubes = RegisterLoaded<Tvq7OlapCubes>(kOlapCubesRefNo, "OLAPCUBES");
  schemes->CreateItem(kSQLCubeSchemeIdent);
  schemes->CreateItem(3);
  auto cube = [&](int32_t ident, int32_t scheme) {
    auto* c = ObjectAs<Tvq7OlapCube>(static_cast<TObject*>(cubes->CreateItem(ident)));
    c->FScheme = scheme;
    return c;
  };
  Tvq7OlapCubeField loose;
  const std::vector<int64_t> all{fcmNone,      fcmDefValued, fcmAggregate, fcmDoFormula,
                                 fcmCondition, fcmExtSource, fcmUndefined, fcmDivision};
  struct Case {
    const char* what;
    Tvq7OlapCube* cube;
    std::vector<int64_t> offered;
  } cases[] = {
      {"a cube of its own SQL query", cube(1, kSQLCubeSchemeIdent), {fcmAggregate, fcmDoFormula, fcmDivision}},
      {"a cube of another scheme",
       cube(2, 3),
       {fcmNone, fcmDefValued, fcmAggregate, fcmDoFormula, fcmCondition, fcmUndefined, fcmDivision}},
      {"a cube without a scheme", cube(4, 0), all},
      {"a field of no cube", nullptr, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TObject* field = c.cube ? static_cast<TObject*>(c.cube->GetFields()->CreateItem(1)) : &loose;
    TFieldCalculationModeProperty editor(nullptr, 1, nullptr);
    Bind(editor, {field}, "CalculationType");
    std::vector<int64_t> offered;
    for (int64_t v : all)
      if (editor.SuitableIndex(v)) offered.push_back(v);
    EXPECT_EQ(offered, c.offered);
  }
}

TEST_F(DomainLinks, AGeneratedTypesClassListIsEditedAsLinksAndSavedAtOnce) {
  auto* infos = RegisterLoaded<TClassInfos>(kClassInfosRefNo, "CLASSINFOS");
  auto* types = RegisterLoaded<TGeneratedPropTypes>(kGeneratedPropTypesRefNo, "GENERATEDPROPTYPES");
  for (int32_t ident : {10, 11, 12}) infos->CreateItem(ident);
  auto* type = ObjectAs<TGeneratedPropType>(static_cast<TObject*>(types->CreateItem(1)));
  type->FName = dynstr040("Weight");
  type->GetClassInfos()->CreateItem(10);
  type->GetClassInfos()->CreateItem(11);
  auto listed = [&] {
    std::vector<int32_t> idents;
    for (int32_t i = 0; i < type->GetClassInfos()->GetCount(); ++i)
      idents.push_back(type->GetClassInfos()->GetItem(i)->GetIdent());
    return idents;
  };
  TClassInfosListProperty editor(nullptr, 1, nullptr);
  Bind(editor, {type}, "ClassInfos");
  EXPECT_EQ(editor.Value(), "2 item types");
  EXPECT_TRUE(editor.GetAttribute(paDialog));
  EXPECT_TRUE(editor.GetAttribute(paReadOnly));
  EXPECT_FALSE(editor.GetAttribute(paMultiSelect));

  bool ok = true;
  std::string caption;
  std::vector<int32_t> offered;
  XsdItemListFormHook.Set(
      [&](const std::string& c, const std::vector<int32_t>& refNos, std::vector<TReferentItem*>& items, TUserDialogs&) {
        caption = c;
        EXPECT_EQ(refNos, std::vector<int32_t>{kClassInfosRefNo});
        offered.clear();
        for (TReferentItem* item : items) offered.push_back(item->GetIdent());
        items = {infos->Find(12), infos->Find(10)};
        return ok;
      });
  ScopeExit reset([] { XsdItemListFormHook.Reset(); });
  TEditInfo info;
  // Saved at once: the edit ends as unchanged, the item is no longer being edited.
  EXPECT_THROW(editor.ButtonClick(info), EPropertyUnchanged);
  EXPECT_EQ(caption, "Extended property 'Weight' types list");
  EXPECT_EQ(offered, (std::vector<int32_t>{10, 11}));
  EXPECT_EQ(listed(), (std::vector<int32_t>{10, 12})) << "the list keeps ident order";
  EXPECT_FALSE(type->IsEditing());
  // Cancelled: nothing changes.
  ok = false;
  EXPECT_THROW(editor.ButtonClick(info), EPropertyUnchanged);
  EXPECT_EQ(listed(), (std::vector<int32_t>{10, 12}));
  // An edit already open keeps the change for its own save.
  ok = true;
  type->BeginEdit();
  EXPECT_NO_THROW(editor.ButtonClick(info));
  EXPECT_TRUE(type->IsEditing());
  type->Cancel();
  // A refused save passes its error on and leaves no edit open.
  type->FName = dynstr040("");
  EXPECT_THROW(editor.ButtonClick(info), Exception);
  EXPECT_FALSE(type->IsEditing());
  // One item at a time.
  auto* other = ObjectAs<TGeneratedPropType>(static_cast<TObject*>(types->CreateItem(2)));
  TClassInfosListProperty both(nullptr, 2, nullptr);
  Bind(both, {type, other}, "ClassInfos");
  try {
    both.ButtonClick(info);
    ADD_FAILURE() << "two items edited at once";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TClassInfosListProperty.Edit: single instance editing supported only");
  }
}

TEST_F(DomainLinks, AComboModifiersMenuItemMayRenameTheModifier) {
  test::TScriptedContext context;
  auto* menu = RegisterLoaded<TVQ7MenuItems>(kMenuItemsRefNo, "MENUITEMS");
  auto* dish = ObjectAs<TVQ7MenuItem>(static_cast<TObject*>(menu->CreateItem(7)));
  dish->FName = dynstr040("Soup");
  dish->FAltName = dynstr040("Zuppa");
  std::string asked;
  int answer = mrCancel;
  context.Dialogs.OnModal(&AskModifierRename, [&](const std::string& text) {
    asked = text;
    return answer;
  });
  struct Case {
    const char* what;
    const char* name;
    int answer;
    int32_t link;
    std::string nameAfter;
    bool asks;
  } cases[] = {
      {"no names: taken silently", "", mrCancel, 7, "Soup", false},
      {"same name: nothing asked", "Soup", mrCancel, 7, "Soup", false},
      {"Cancel changes nothing", "Broth", mrCancel, 0, "Broth", true},
      {"No sets the link only", "Broth", mrNo, 7, "Broth", true},
      {"Yes copies both names", "Broth", mrYes, 7, "Soup", true},
  };
  for (const Case& c : cases) {
    TModifierCombo modifier;
    modifier.FName = dynstr040(c.name);
    asked.clear();
    answer = c.answer;
    TModifierComboMenuItemProperty editor(nullptr, 1, nullptr);
    editor.SetDialogs(context.Dialogs);
    editor.SetPropEntry(0, &modifier, modifier.ClassType()->FindProperty("Dish"));
    try {
      editor.SetRefValue(7);
    } catch (const EPropertyUnchanged&) {
    }
    EXPECT_EQ(modifier.FDish.Value(), c.link) << c.what;
    EXPECT_EQ(modifier.FName.Value(), c.nameAfter) << c.what;
    EXPECT_EQ(!asked.empty(), c.asks) << c.what;
    if (c.asks) {
      EXPECT_EQ(asked, "Menu Item and Modifier names are different, rename 'Broth'('') to 'Soup'('Zuppa')?");
    }
  }
}

TEST_F(DomainLinks, AttributesTheRowsTurnOff) {
  TSelectorGroup group;
  TDefaultSelectorEdit selector(nullptr, 1, nullptr);
  selector.SetPropEntry(0, &group, group.ClassType()->FindProperty("DefaultSelector"));
  EXPECT_FALSE(selector.HasAttribute(paMultiSelect));
  TSelector page;
  TSelPageParameterEdit parameter(nullptr, 1, nullptr);
  parameter.SetPropEntry(0, &page, page.ClassType()->FindProperty("RefParameter"));
  TMcrAlgorithm algorithm;
  TMcrObjectEdit object(nullptr, 1, nullptr);
  object.SetPropEntry(0, &algorithm, algorithm.ClassType()->FindProperty("ObjID"));
  EXPECT_TRUE(object.HasAttribute(paDialog));
  EXPECT_FALSE(object.HasAttribute(paMultiSelect));
  EXPECT_EQ(object.GetItemClass(), TCurrency::StaticClass()) << "a currency algorithm binds a currency";
  algorithm.FObjType = mtScriptHeader;
  EXPECT_EQ(object.GetItemClass(), nullptr);
}

TEST_F(DomainLinks, ServiceCheckPrintersOfItsRestaurantOrAnyWithParameter242) {
  auto* schemes = RegisterLoaded<TServiceSchemes>(kServiceSchemesRefNo, "SERVICESCHEMES");
  auto* groups = RegisterLoaded<TCashGroups>(kCashGroupsRefNo, "CASHGROUPS");
  auto* stations = RegisterLoaded<TCashesList>(kStationsRefNo, "CASHES");
  auto* devices = RegisterLoaded<TVQ7Devices>(kDevicesRefNo, "DEVICES");
  auto* parameters = RegisterLoaded<TParameters>(kParametersRefNo, "PARAMETERS");
  for (int32_t r : {1, 2}) {
    ObjectAs<TServiceScheme>(static_cast<TObject*>(schemes->CreateItem(r)))->FRestaurant = TLinkToRestaurant(r);
    ObjectAs<TCashGroup>(static_cast<TObject*>(groups->CreateItem(r)))->FRestaurant = TLinkToRestaurant(r);
    ObjectAs<TCashStation>(static_cast<TObject*>(stations->CreateItem(r)))->FCashGroup = TLinkToCashGroup(r);
  }
  auto device = [&](int32_t ident, bool printer, int32_t station) {
    auto* d = ObjectAs<TVQ7Device>(static_cast<TObject*>(devices->CreateItem(ident)));
    d->FName = dynstr040("Device " + std::to_string(ident));
    d->FStatus = rsActive;
    if (printer) d->FDeviceType.Include(dtPrinter);
    d->FStation = TLinkToStation(station);
  };
  device(11, true, 1);   // a printer of restaurant 1
  device(12, true, 2);   // a printer of restaurant 2
  device(13, true, 0);   // a printer without a station
  device(14, false, 1);  // a drawer of restaurant 1
  TServiceCheck check;
  check.FParent = 1;
  auto offered = [&] {
    TServiceCheckPrinterEditor editor(nullptr, 1, nullptr);
    editor.SetPropEntry(0, &check, check.ClassType()->FindProperty("Name"));
    std::vector<int32_t> idents;
    editor.GetValues([&](const std::string&, TObject* o) {
      if (auto* item = ObjectAs<TReferentItem>(o)) idents.push_back(item->GetIdent());
    });
    return idents;
  };
  EXPECT_EQ(offered(), (std::vector<int32_t>{11, 13}));
  ObjectAs<TParameter>(static_cast<TObject*>(parameters->CreateItem(kAnyRestaurantPrinterParam)))->SetBoolValue(true);
  EXPECT_EQ(offered(), (std::vector<int32_t>{11, 12, 13})) << "a printer of any restaurant; never a drawer";
  check.FParent = 7;  // a scheme that is missing
  EXPECT_EQ(offered(), (std::vector<int32_t>{}));
}

TEST_F(DomainLinks, DiscountDetailCategoriesOfTheDiscountsClassification) {
  auto* discounts = RegisterLoaded<TDiscountsClassifier>(kDiscountsRefNo, "DISCOUNTS");
  auto* groups = RegisterLoaded<TClassificatorGroups>(kClassificatorGroupsRefNo, "CLASSIFICATORGROUPS");
  for (int32_t ident : {3 * 256, 3 * 256 + 1, 3 * 256 + 2, 4 * 256 + 1}) {
    auto* g = ObjectAs<TClassificatorGroup>(static_cast<TObject*>(groups->CreateItem(ident)));
    g->FName = dynstr040("G" + std::to_string(ident));
    g->FStatus = rsActive;
  }
  for (auto [ident, classification] : {std::pair{1, 3}, std::pair{2, 4}}) {
    auto* d = ObjectAs<TDiscount>(static_cast<TObject*>(discounts->CreateItem(ident)));
    d->FClassification = classification << 8;
  }
  TDiscountDetail first, second, other;
  first.FDiscount = TLinkToDiscount(1);
  second.FDiscount = TLinkToDiscount(1);
  other.FDiscount = TLinkToDiscount(2);
  struct Case {
    const char* what;
    std::vector<TObject*> details;
    std::vector<int32_t> offered;
  } cases[] = {
      {"the categories of classification 3, not the classification", {&first}, {3 * 256 + 1, 3 * 256 + 2}},
      {"two details of one discount", {&first, &second}, {3 * 256 + 1, 3 * 256 + 2}},
      {"details of two discounts offer nothing", {&first, &other}, {}},
      {"classification 4", {&other}, {4 * 256 + 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(Offered<TDiscCategoryEdit>(c.details, "Category"), c.offered) << c.what;
}

}  // namespace
}  // namespace vq::test
