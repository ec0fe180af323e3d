// The manager's answers to the editors' questions about items, over the
// domain's own classes: which items lists offer, tree images, what class
// infos say about properties, the link lists' mark and missing-link check.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/system/errors.h"
#include "domain/halls/halls.h"
#include "domain/halls/operations.h"
#include "domain/menu/modifiers.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/reftables.h"
#include "domain/money/discounts.h"
#include "domain/money/taxes.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapitems.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/servicechecks.h"
#include "domain/settings/filters.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "inspector/editors/stdeditors.h"
#include "inspector/links/linkprop.h"
#include "inspector/prices/tradeaffil.h"
#include "kernel/kernel_test_support.h"
#include "refedit/window/aliascache.h"
#include "refedit/window/refeditform.h"
#include "refs/items/refregistry.h"
#include "rtl/hook.h"
#include "shell/frame/formmessage.h"
#include "shell/frame/managerhooks.h"
#include "shell/hooks/editoranswers.h"
#include "shell/hooks/propapplic.h"
#include "shell/menus/refeditmessages.h"
#include "support/errorcode.h"
#include "support/loadeditems.h"
#include "ui/editorhooks.h"
#include "ui/vqapplication.h"

namespace vq::shelltest {
namespace {

class EditorAnswersTest : public test::KernelFixture {
 protected:
  EditorAnswersTest() {
    StartBaseReferenceManager(false, "STATION1");
    // The link check asks its switch once per process: a link row listed by
    // an earlier test must not have answered it already.
    ResetLinkPropCallBack();
    RefCollectionNames()[kClassInfosRefNo] = "CLASSINFOS";
    infos_ = new TClassInfos;
    infos_->SetName("CLASSINFOS");
    PrivilegeHook.Set([this](std::int32_t n) { return privileges_.count(n) > 0; });
    RuleParamBoolHook.Set([this](std::int32_t id, bool fallback) {
      auto it = params_.find(id);
      return it == params_.end() ? fallback : it->second == "1";
    });
    RuleParamStringHook.Set([this](std::int32_t id) {
      auto it = params_.find(id);
      return it == params_.end() ? std::string() : it->second;
    });
    // A detail reaches its discount through the loaded discounts.
    auto* discounts = test::RegisterLoaded(NewDiscountCollection(kDiscountsRefNo), kDiscountsRefNo, "DISCOUNTS");
    discount_ = test::LoadedItem<TDiscount>(discounts, 12, [](TDiscount*) {});
    detail_.FDiscount = TLinkToDiscount(12);
  }
  ~EditorAnswersTest() override {
    ResetHooks();
    ResetLinkPropCallBack();
    SetRightsBasedVisibility(false);
    TManUserInfo nobody;
    CurrentManUser().Assign(&nobody);
    StopBaseReferenceManager();
  }
  TClassInfoItem* Info(std::int32_t ident, const std::string& className) {
    auto* info = static_cast<TClassInfoItem*>(infos_->CreateItem(ident));
    info->SetNameOfClass(String32(className));
    return info;
  }

  TClassInfos* infos_ = nullptr;
  std::set<std::int32_t> privileges_;
  std::map<std::int32_t, std::string> params_;
  TDiscount* discount_ = nullptr;  // the manager's stop frees it
  TDiscountDetail detail_{40};
};

TEST_F(EditorAnswersTest, ListsOfferItemsByClassRulesClassInfosAndRights) {
  // Discounts report the class of their kind.
  Info(65 * 256 + 1, "TDISCOUNTUSUAL")->GetHideItems()->CreateItem(12);
  infos_->MarkLoaded();
  infos_->RebuildIndexes();
  TEmployee hiddenEmployee(9001), employee(5);
  Tvq7OlapCube warehouseCube(1), reportCube(2);
  warehouseCube.FCubePurpose = caCellarbyData;
  TRole admin(3), cashier(4);
  admin.GetPrivileges()->Include(1);
  TParameter guarded(70), plain(71);
  guarded.FFlags.Include(pfHideNoRight);
  guarded.FAccessLevel = 40;
  plain.FAccessLevel = 40;
  TVQ7Device builtIn(3), device(7);
  TVQ7Operation closing(833), other(800);
  TDiscount otherDiscount(13);
  TMaketScheme restricted(9);
  restricted.FEditRight = 77;

  struct Case {
    const char* what;
    TObject* item;
    bool allowed;
  };
  auto check = [](std::initializer_list<Case> cases, const char* when) {
    for (const Case& c : cases) EXPECT_EQ(IsItemAllowed(c.item), c.allowed) << c.what << " " << when;
  };
  check({{"employee 9001", &hiddenEmployee, false},
         {"another employee", &employee, true},
         {"warehouse cube", &warehouseCube, false},
         {"report cube", &reportCube, true},
         {"role with privilege 1", &admin, false},
         {"role without it", &cashier, true},
         {"parameter guarded by level 40", &guarded, false},
         {"parameter without the flag", &plain, true},
         {"device 3", &builtIn, false},
         {"device 7", &device, true},
         {"operation 833", &closing, false},
         {"operation 800", &other, true},
         {"discount hidden by its class info", discount_, false},
         {"its detail follows it", &detail_, false},
         {"another discount", &otherDiscount, true},
         {"an item with an edit right, rights not asked", &restricted, true}},
        "for a user without privileges");

  privileges_ = {1, 40};
  params_[285] = "1";
  SetRightsBasedVisibility(true);
  check({{"role with privilege 1", &admin, true},
         {"parameter guarded by level 40", &guarded, true},
         {"operation 833 with parameter 285", &closing, true},
         {"an item whose edit right the user lacks", &restricted, false}},
        "for a privileged user with rights-based visibility");
  CurrentManUser().GetReports()->Include(77);
  EXPECT_TRUE(IsItemAllowed(&restricted));

  ShellState().ShowItemsAlways = true;
  check({{"employee 9001", &hiddenEmployee, true}, {"discount", discount_, true}}, "with ShowItemsAlways");
}

TEST_F(EditorAnswersTest, ClassInfosAnswerForPropertiesOfTheirClass) {
  TClassInfoItem* info = Info(65 * 256 + 1, "TDISCOUNT");
  info->FDefaultProp = String32("Mode");
  info->FFocusOnProp = String32("Name");
  // An item is always known by its name, status, ident and GUID, whatever the lists say.
  info->List(ciplHidden).SetText("Script\nName\nStatus\nItemIdent");
  info->List(ciplRepOnly).SetText("Classification\nGUIDString");
  info->List(ciplEngPref).SetText("Comment");
  info->List(ciplSpecEdit).SetText("*\n!Name");
  Info(66 * 256 + 1, "TDISCOUNTDETAIL")->List(ciplSpecEdit).SetText("Discount");
  infos_->MarkLoaded();
  infos_->RebuildIndexes();
  TEmployee noInfo(5);

  EXPECT_EQ(ClassDefaultProperty(discount_), "Mode");
  EXPECT_EQ(ClassFocusProperty(discount_), "Name");
  EXPECT_EQ(ClassDefaultProperty(&noInfo), "");
  using Names = std::vector<std::string>;
  EXPECT_EQ(HiddenProperties(discount_, false), (Names{"Script", "ItemIdent", "GUIDString"}));
  EXPECT_EQ(HiddenProperties(discount_, true), (Names{"Script", "Classification", "ItemIdent", "GUIDString"}));
  CurrentManUser().FRole = 100008;
  EXPECT_EQ(HiddenProperties(&noInfo, false), Names{}) << "role 100008 sees idents and GUIDs";
  EXPECT_EQ(HiddenProperties(discount_, true), (Names{"Script", "Classification"}));

  EXPECT_TRUE(IsEnglishEditedProperty(discount_, "Comment"));
  EXPECT_FALSE(IsEnglishEditedProperty(&noInfo, "Comment"));
  struct Case {
    TObject* object;
    const char* name;
    bool special;
  };
  for (const Case& c : {Case{discount_, "Script", true}, Case{discount_, "Name", false},
                        Case{&detail_, "Discount^Name", true}, Case{&detail_, "Flags", false},
                        Case{&detail_, "ViewPropsGroups_Main", true}, Case{&noInfo, "ViewPropsGroups_Main", false}})
    EXPECT_EQ(IsSpecialEditProperty(c.object, c.name), c.special) << c.name;
}

TEST_F(EditorAnswersTest, ImagesFollowTheStateThatChangesAnItemsPicture) {
  TModiGroupUsual common(1), usual(2);
  common.SetCommonModifier(true);
  TDiscount markup(14);
  markup.FMode = dmMarkup;
  TMaketScheme viewGroup(3), scheme(4);
  viewGroup.FFlags.Include(msfDocumentViewGroup);
  TServiceCheck warning(5);
  warning.FFlags.Include(scQuantityWarning);
  TCashStation undefined(0), station(6);
  Tvq7Table rated(7), table(8);
  rated.FHallPlanItemKind = pikRated;
  TClassInfoItem discountInfo(65 * 256 + 1), employeeInfo(63 * 256 + 1);
  discountInfo.SetNameOfClass(String32("TDiscount"));
  employeeInfo.SetNameOfClass(String32("TEmployee"));

  const std::pair<TObject*, std::string> cases[] = {{&common, "TModiGroupUsualCOMMON"},
                                                    {&usual, ""},
                                                    {discount_, "TDISCOUNT"},
                                                    {&markup, "TMARKUP"},
                                                    {&detail_, "TDISCOUNTDETAIL"},
                                                    {&viewGroup, "TDOCUMENTVIEWGROUP"},
                                                    {&scheme, ""},
                                                    {&warning, "TSERVICECHECKQNTWARN"},
                                                    {&undefined, "TCASHSTATIONUNDEFINED"},
                                                    {&station, ""},
                                                    {&rated, "TVQ7RATEDDEVICE"},
                                                    {&table, ""},
                                                    {&discountInfo, "TDISCOUNTMARKUP"},
                                                    {&employeeInfo, "TEMPLOYEE"}};
  for (const auto& [item, image] : cases) EXPECT_EQ(ItemImageName(item), image) << item->ClassName();
  discount_->FMode = dmMarkup;
  EXPECT_EQ(ItemImageName(&detail_), "TMARKUPDETAIL") << "a detail follows its discount's mode";
  EXPECT_EQ(SharedTypeCaption(TDiscountDetail::StaticClass()), "TDISCOUNTMARKUP");
  EXPECT_EQ(SharedTypeCaption(TEmployee::StaticClass()), "");
}

TEST_F(EditorAnswersTest, TheMissingLinkCheckRunsOnlyWhenParameter33AsksForIt) {
  RefCollectionNames()[kRefLinksRefNo] = "REFLINKS";
  auto* links = new TRefLinks;
  links->SetName("REFLINKS");
  static_cast<TRefLink*>(links->CreateItem(MakeRefLinkIdent(65, 0)))->SetTableNames("ChargeMenuItem");
  links->MarkLoaded();
  auto* discount = static_cast<TReferentItem*>(CollectionByRefNo(kDiscountsRefNo)->CreateItem(1));
  RefCollectionNames()[10] = "MENUITEMS";
  auto* menu = new TReferentCollection(TEmployee::StaticClass(), 4, 4);  // any item class will do
  menu->SetName("MENUITEMS");
  auto* menuItem = static_cast<TReferentItem*>(menu->CreateItem(1));

  params_[33] = "7001,7036";
  TLinkPropCallBack& check = LinkPropCallBack();
  EXPECT_EQ(test::CodeOf([&] { check.CheckLinkListing(discount, "ChargeMenuItem"); }), 0) << "a known link";
  EXPECT_EQ(test::CodeOf([&] { check.CheckLinkListing(discount, "McrAlgorithm"); }), 7036);
  EXPECT_EQ(test::CodeOf([&] { check.CheckLinkListing(menuItem, "ItemKind"); }), 0) << "an exempt key";
  EXPECT_EQ(test::CodeOf([&] { check.CheckLinkListing(menuItem, "Category"); }), 7036);

  ResetLinkPropCallBack();
  params_[33] = "7001";
  EXPECT_EQ(test::CodeOf([&] { LinkPropCallBack().CheckLinkListing(discount, "McrAlgorithm"); }), 0);
  params_[33] = "7036";
  EXPECT_EQ(test::CodeOf([&] { LinkPropCallBack().CheckLinkListing(discount, "McrAlgorithm"); }), 0)
      << "the parameter is read once; the check stays off";
  EXPECT_FALSE(LinkPropCallBack().Active());
}

TEST_F(EditorAnswersTest, LinkMarksTheDevicesOfTheStationWithTheirFirstFlag) {
  TCashStation station(6);
  TVQ7Device own(20), foreign(21), plain(22);
  own.FStation = TLinkToStation(6);
  own.FFlags.Include(dflDrawerLogAll);
  foreign.FStation = TLinkToStation(7);
  foreign.FFlags.Include(dflDrawerLogAll);
  plain.FStation = TLinkToStation(6);
  TLinkPropCallBack marks;
  EXPECT_EQ(marks.LinkMark(&station, &own), 2);
  EXPECT_EQ(marks.LinkMark(&station, &foreign), 0);
  EXPECT_EQ(marks.LinkMark(&station, &plain), 0);
  EXPECT_EQ(marks.LinkMark(&own, &station), 0);
}

// A string editor whose property name and shown value the test chooses.
class TChosenEditor : public TvqStringProperty {
 public:
  TChosenEditor(std::vector<TObject*> objects, std::string name, std::string value)
      : TvqStringProperty(nullptr, int(objects.size()), nullptr), name_(std::move(name)), value_(std::move(value)) {
    for (size_t i = 0; i < objects.size(); ++i) SetPropEntry(int(i), objects[i], nullptr);
  }
  void GetName(std::string& name) override { name = name_; }
  void GetValue(std::string& value) override { value = value_; }
  bool AllEqual() override { return equal_; }
  bool equal_ = true;

 private:
  std::string name_, value_;
};

TEST_F(EditorAnswersTest, AnEmptyValueIsRefusedWhereTheEditorTheItemOrItsClassInfoRequireIt) {
  TCashStation station(6), other(7);
  TModiGroupUsual group(3);  // publishes neither Code nor ExtCode
  Info(1 * 256 + 1, "TCASHSTATION")->List(ciplReq).SetText("Comment");
  infos_->MarkLoaded();
  infos_->RebuildIndexes();
  struct Case {
    const char* what;
    std::vector<TObject*> objects;
    const char* name;
    const char* value;
    bool required, differ, mayBeEmpty;
  };
  const Case cases[] = {
      {"no object bound", {}, "Name", "", false, false, true},
      {"objects whose values differ", {&station, &other}, "Name", "", false, true, true},
      {"a nil first object", {nullptr}, "Comment", "", false, false, false},
      {"Name is always required", {&group}, "Name", "", false, false, false},
      {"a filled Name", {&group}, "Name", "Soups", false, false, true},
      {"the item's own required Code", {&station}, "Code", "", false, false, false},
      {"the class info's required list", {&station}, "Comment", "", false, false, false},
      {"a property nothing requires", {&group}, "Comment", "", false, false, true},
      {"the editor's own Required flag", {&group}, "Comment", "", true, false, false},
  };
  for (const Case& c : cases) {
    TChosenEditor editor(c.objects, c.name, c.value);
    editor.Required = c.required;
    editor.equal_ = !c.differ;
    EXPECT_EQ(PropertyValueMayBeEmpty(&editor), c.mayBeEmpty) << c.what;
  }
}

TEST_F(EditorAnswersTest, ARowLinkingIntoAPriorityOrderedCollectionStaysInPlace) {
  RefCollectionNames()[kTaxesRefNo] = "TAXES";
  auto* taxes = new TVQ7Taxes;
  taxes->SetName("TAXES");
  taxes->MarkLoaded();
  RefCollectionNames()[kReportServersRefNo] = "REPORTINGSERVERS";
  auto* servers = new TReferentCollection(TVQReportServer::StaticClass(), 4, 4);
  servers->SetName("REPORTINGSERVERS");
  servers->MarkLoaded();
  TCashStation station(6);
  for (const auto& [name, movable] :
       {std::pair{"TAXES^Rate", false}, std::pair{"taxes^1", false}, std::pair{"REPORTINGSERVERS^Name", true},
        std::pair{"UNKNOWN^X", true}, std::pair{"Comment", true}}) {
    TChosenEditor editor({&station}, name, "");
    EXPECT_EQ(PropertyRowMayMove(&editor), movable) << name;
  }
}

TEST_F(EditorAnswersTest, InstalledAnswersReachTheEditorsHooksAndThePreparationReadsTheRightsSwitch) {
  InstallEditorAnswers();
  EXPECT_EQ(ErrorPropertyHook(543), "Status");
  EXPECT_EQ(TypeCaptionHook(TDiscount::StaticClass()), "TDISCOUNTMARKUP");
  TCashStation station(6);
  EXPECT_TRUE(PropertyShownHook(&station, "Name"));
  EXPECT_FALSE(PropertyShownHook(&station, "UserAttribute3")) << "no user attributes are configured";
  EXPECT_TRUE(PropertyEditableHook(&station, "Name"));
  EXPECT_FALSE(PropertyEditableHook(&station, "UserAttribute3")) << "what does not apply is not edited";
  // A property that does not apply in the item's present state stays shown but read-only.
  TDiscount several(31);
  several.FFlags.Include(dfAllowMultiple);
  EXPECT_TRUE(PropertyShownHook(&several, "MaxAmount"));
  EXPECT_FALSE(PropertyEditableHook(&several, "MaxAmount")) << "a discount applied several times has no maximum";
  several.FFlags.Exclude(dfAllowMultiple);
  EXPECT_TRUE(PropertyEditableHook(&several, "MaxAmount"));
  // The receipt designer's default font follows system parameter 158.
  EXPECT_EQ(ReceiptDesignerDefaultFont(), "Courier New");
  params_[158] = "Consolas";
  EXPECT_EQ(ReceiptDesignerDefaultFont(), "Consolas");
  TEmployee hidden(9001);
  EXPECT_FALSE(ItemAllowedHook(&hidden));
  // The link editors' marks and the inspector's row rules are the shell's.
  TVQ7Device own(20);
  own.FStation = TLinkToStation(6);
  own.FFlags.Include(dflDrawerLogAll);
  EXPECT_EQ(LinkPropFlagsHook(&station, &own), 2);
  TModiGroupUsual group(3);
  TChosenEditor unnamed({&group}, "Name", "");
  EXPECT_FALSE(AllowEmptyValueHook(&unnamed));
  EXPECT_TRUE(AllowRowMoveHook(&unnamed));
  params_[33] = "7036";
  TChosenEditor unknownLink({CollectionByRefNo(kDiscountsRefNo)->CreateItem(1)}, "McrAlgorithm", "");
  EXPECT_EQ(test::CodeOf([&] { LinkBeforeListHook(&unknownLink); }), 7036) << "no link record in collection 1";

  // A usable report server linked to an SQL database: no warning to answer.
  RefCollectionNames()[kReportServersRefNo] = "REPORTINGSERVERS";
  auto* servers = new TReferentCollection(TVQReportServer::StaticClass(), 4, 4);
  servers->SetName("REPORTINGSERVERS");
  auto* server = static_cast<TVQReportServer*>(servers->CreateItem(1));
  servers->MarkLoaded();
  EXPECT_FALSE(HasReportServerWithSQLBase());
  server->FExtBaseConf = TLinkToExtBaseConfig(3);
  server->SetStatus(rsInactive);
  EXPECT_FALSE(HasReportServerWithSQLBase()) << "an inactive server builds nothing";
  server->SetStatus(rsActive);
  EXPECT_TRUE(HasReportServerWithSQLBase());
  params_[132] = "1";
  PrepareManagerAfterLoad();
  EXPECT_TRUE(RightsBasedVisibility());
}

// A trade group whose usage filters name only other restaurants is a secret
// from this manager: its affiliation row hides once the answers are in.
TEST_F(EditorAnswersTest, ASecretTradeGroupIsHiddenFromTheOtherRestaurantsManagers) {
  auto* employees = test::RegisterLoaded(new TEmployees(), kEmployeesRefNo, "EMPLOYEES");
  test::LoadedItem<TEmployee>(employees, 77, [](TEmployee* e) { e->FDefaultRestaurant = TLinkToRestaurant(3); });
  CurrentManUser().FIdent = 77;
  auto* filters = test::RegisterLoaded(new TFilters(), kFiltersRefNo, "FILTERS");
  test::LoadedItem<TFilter>(filters, 1, [](TFilter* f) {
    f->FFilterType = ftTradeGroup;
    f->FMObject = 5;
    f->FFilterRestaurant = TLinkToRestaurant(4);
  });
  const auto hidden = [](int32_t group) { return TradeGroupSecretHere(group); };
  EXPECT_FALSE(hidden(5)) << "the default context switches the rule off";
  InstallEditorAnswers();
  EXPECT_EQ(TradeGroupFilterContextHook().Restaurant, 3);
  EXPECT_TRUE(hidden(5));
  EXPECT_FALSE(hidden(6)) << "a group without filters is everyone's";
  // A filter for this manager's restaurant opens it.
  test::LoadedItem<TFilter>(filters, 2, [](TFilter* f) {
    f->FFilterType = ftTradeGroup;
    f->FMObject = 5;
    f->FFilterRestaurant = TLinkToRestaurant(3);
  });
  EXPECT_FALSE(hidden(5));
}

// Records the form messages a widget receives.
class MessageLog : public QObject {
 public:
  struct Entry {
    int message;
    int32_t wParam;
    int32_t lParam;
  };
  std::vector<Entry> Entries;
  bool eventFilter(QObject*, QEvent* event) override {
    if (auto* m = dynamic_cast<TFormMessageEvent*>(event))
      Entries.push_back({static_cast<int>(m->type()), m->WParam, m->LParam});
    return false;
  }
};

TEST_F(EditorAnswersTest, TheWorkModulesMessageReachesEveryFormWithItsParameters) {
  EnsureApplication();
  InstallEditorAnswers();
  QWidget form;
  MessageLog log;
  form.installEventFilter(&log);
  struct Case {
    int32_t wParam;
    int32_t lParam;
  } cases[] = {{1100, 0}, {1101, 6}, {1100, -1}};
  for (const Case& c : cases) PostToAllFormsHook(c.wParam, c.lParam);
  QCoreApplication::sendPostedEvents(&form);
  ASSERT_EQ(log.Entries.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(log.Entries[i].message, kMsgAllForms) << i;
    EXPECT_EQ(log.Entries[i].wParam, cases[i].wParam) << i;
    EXPECT_EQ(log.Entries[i].lParam, cases[i].lParam) << i;
  }
  // The editors' own all-forms notices come without parameters.
  log.Entries.clear();
  NotifyAllFormsHook();
  ClearAliasesCacheAndNotify();
  QCoreApplication::sendPostedEvents(&form);
  ASSERT_EQ(log.Entries.size(), 2u);
  EXPECT_EQ(log.Entries[0].message, wmAllFormsNotify);
  EXPECT_EQ(log.Entries[1].message, kMsgAliasesChanged);
  for (const auto& entry : log.Entries) EXPECT_EQ(entry.wParam, 0);
}

}  // namespace
}  // namespace vq::shelltest
