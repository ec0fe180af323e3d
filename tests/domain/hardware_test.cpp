// The hardware tree of a module configuration: slots a module offers, the
// fit rules, placing and copying modules, the list <-> tree conversion, the
// driver view of one module's parameters, and the fiscal register types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collection_fixture.h"
#include "domain/settings/parameters.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/hardware.h"
#include "domain/stations/workmodules.h"
#include "domain_fixture.h"
#include "refs/items/custprops.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

class HardwareTest : public DomainFixture {
 protected:
  HardwareTest() {
    Add("ZHOST.DLL", 1, 1000, 0x80 | 0x02 | kSlotChain | kSlotCom | kSlotDrawer, 0, 2, 4);
    Add("PRN.DLL", 1, 1200, 0x02, kSlotCom);
    Add("CHAIN.DLL", 1, 1300, 0x02, kSlotChain);
    Add("DRW.DLL", 1, 1400, 0, kSlotDrawer);
    Add("ONCE.DLL", 1, 1500, wmfSingleInstance, kSlotCom);
    Add("PICKY.DLL", 1, 1600, 0x04, kSlotCom);  // needs class bit 04 from its host
    Add("VIDEO1.DLL", 1, 1100, wmfSingleOfClass, 0);
    Add("VIDEO2.DLL", 1, 1100, wmfSingleOfClass, 0);
  }
  TWModDescript* Add(const std::string& file, int32_t ident, int32_t aClass, int32_t flags, int32_t socket,
                     int32_t comOut = 0, int32_t drwOut = 0) {
    auto* d = new TWModDescript;
    d->FFileName = file;
    d->FModIdent = ident;
    d->FAClass = aClass;
    d->FFlags = flags;
    d->FSocket = socket;
    d->FComOut = comOut;
    d->FDrwOut = drwOut;
    modules_.AddSorted(d);
    return d;
  }
  TWModDescript* D(const std::string& file) { return modules_.FindByFileName(file); }
  // "file#number" of every node in tree order, "-" for an empty slot.
  // The slot of host of that kind and index; for the chain kind the last one.
  static THardNode* Slot(THardNode* host, int32_t kind, int32_t index = 0) {
    THardNode* found = nullptr;
    for (int32_t i = 0; i < host->ChildCount(); ++i)
      if (host->Child(i)->SlotKind == kind && host->Child(i)->SlotIndex == index) {
        found = host->Child(i);
        if (kind != kSlotChain) break;
      }
    return found;
  }
  std::vector<std::string> Tree(THardConfig& config) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < config.AllNodes().GetCount(); ++i) {
      THardNode* n = config.AllNodes().Node(i);
      std::string text = std::string(size_t(n->Level) * 2, ' ');
      text += n->HasModule() ? n->FileName + "#" + std::to_string(n->Number) : "-";
      if (n->SlotKind != 0) text += "@" + std::to_string(n->SlotKind >> 16) + "." + std::to_string(n->SlotIndex);
      out.push_back(text);
    }
    return out;
  }

  TWModDescList modules_;
};

TEST_F(HardwareTest, AModuleListedBeforeItsHostIsPlacedInTheHostsSlot) {
  TCashConfList list;
  TCashConfig* printer = list.Add("PRN.DLL", 1, 0);
  printer->FHostName = "ZHOST.DLL";
  printer->FHostNum = 0 + 256 * 2;  // second COM slot
  printer->GetParams()->Obtain(1)->FValInt = 42;
  TCashConfig* chained = list.Add("CHAIN.DLL", 1, 0);
  chained->FHostName = "ZHOST.DLL";
  list.Add("ZHOST.DLL", 1, 0);
  list.Add("LOST.DLL", 9, 0);  // no descriptor
  TCashConfig* orphan = list.Add("DRW.DLL", 1, 0);
  orphan->FHostName = "NOHOST.DLL";

  THardConfig config;
  config.LoadFromConfList(list, modules_);
  EXPECT_EQ(Tree(config), (std::vector<std::string>{
                              "LOST.DLL#0",  // unknown modules come first
                              "ZHOST.DLL#0", "  CHAIN.DLL#0@1.0", "  -@2.1", "  PRN.DLL#0@2.2", "  -@8.1", "  -@8.2",
                              "  -@8.3", "  -@8.4",
                              "  -@1.0",  // a fresh chain slot once the first is filled
                          }));
  EXPECT_TRUE(config.TopNodes().Node(0)->Unknown);
  EXPECT_EQ(config.AllNodes().FindByNumber("PRN.DLL", 0)->Params->GetValueInt(1, 0), 42);

  // Saved and loaded again: the same tree without the unknown module.
  TCashConfList saved;
  config.SaveToConfList(saved);
  ASSERT_EQ(saved.GetCount(), 3);
  TCashConfig* savedPrinter = saved.FindByFileName("PRN.DLL", 0);
  EXPECT_EQ(savedPrinter->FHostName, "ZHOST.DLL");
  EXPECT_EQ(savedPrinter->FHostNum, 512);
  EXPECT_EQ(savedPrinter->FModClass, 1200);
  EXPECT_EQ(savedPrinter->GetParamValue(1, 0), 42);
  THardConfig again;
  again.LoadFromConfList(saved, modules_);
  std::vector<std::string> expected = Tree(config);
  expected.erase(expected.begin());
  EXPECT_EQ(Tree(again), expected);
}

TEST_F(HardwareTest, OnlyOneDrawerSlotWhileSeveralDrawersAreSwitchedOff) {
  auto* params = RegisterLoaded<TParameters>(78, "PARAMETERS");
  auto* p112 = static_cast<TParameter*>(params->CreateItem(112));
  p112->FShortValue = 0;
  THardConfig config;
  config.PlaceModule(nullptr, D("ZHOST.DLL"));
  EXPECT_EQ(Tree(config), (std::vector<std::string>{"ZHOST.DLL#0", "  -@1.0", "  -@2.1", "  -@2.2", "  -@8.1"}));
  p112->FShortValue = 1;
  config.TopNodes().Node(0)->BuildSlots();
  EXPECT_EQ(config.AllNodes().GetCount(), 8);
}

TEST_F(HardwareTest, FitRulesForSlotsInstancesAndClasses) {
  THardConfig config;
  THardNode* host = config.PlaceModule(nullptr, D("ZHOST.DLL"));
  THardNode* com1 = Slot(host, kSlotCom, 1);
  THardNode* com2 = Slot(host, kSlotCom, 2);
  THardNode* drawer = Slot(host, kSlotDrawer, 1);
  EXPECT_TRUE(com1->CheckFits(D("PRN.DLL"), false));
  EXPECT_FALSE(drawer->CheckFits(D("PRN.DLL"), false));
  EXPECT_FALSE(com1->CheckFits(D("PICKY.DLL"), false));  // host passes bit 02 only
  EXPECT_FALSE(host->CheckFits(D("PRN.DLL"), false));

  // At most one instance of a module with flag 08 hex.
  EXPECT_TRUE(com1->CheckFits(D("ONCE.DLL"), false));
  config.PlaceModule(com1, D("ONCE.DLL"));
  EXPECT_FALSE(com2->CheckFits(D("ONCE.DLL"), false));
  EXPECT_TRUE(com2->CheckFits(D("ONCE.DLL"), true));   // the quick check does not look around
  EXPECT_FALSE(com1->CheckFits(D("ONCE.DLL"), true));  // the module already there

  // One module of a class with flag 10 hex: not beside, but in place of it.
  THardNode* video = config.PlaceModule(nullptr, D("VIDEO1.DLL"));
  config.CheckFitsAll(D("VIDEO2.DLL"), false);
  EXPECT_TRUE(video->Fits);
  EXPECT_FALSE(host->Fits);
  EXPECT_FALSE(com2->Fits);
  THardNode* replaced = config.ReplaceModule(video, D("VIDEO2.DLL"));
  EXPECT_EQ(replaced->FileName, "VIDEO2.DLL");
  EXPECT_EQ(config.TopNodes().GetCount(), 2);
  EXPECT_EQ(config.AllNodes().FindByIdent("VIDEO1.DLL", 1), nullptr);
}

TEST_F(HardwareTest, ChainSlotsAndPlacementKeepTheTreeInDepthFirstOrder) {
  THardConfig config;
  THardNode* host = config.PlaceModule(nullptr, D("ZHOST.DLL"));
  config.PlaceModule(Slot(host, kSlotChain), D("CHAIN.DLL"));
  config.PlaceModule(Slot(host, kSlotChain), D("CHAIN.DLL"));
  config.PlaceModule(Slot(host, kSlotCom, 1), D("PRN.DLL"));
  // A second top-level module goes behind the first one's whole subtree.
  config.PlaceModule(nullptr, D("VIDEO1.DLL"));
  EXPECT_EQ(Tree(config), (std::vector<std::string>{"ZHOST.DLL#0", "  CHAIN.DLL#0@1.0", "  PRN.DLL#0@2.1", "  -@2.2",
                                                    "  -@8.1", "  -@8.2", "  -@8.3", "  -@8.4", "  CHAIN.DLL#1@1.0",
                                                    "  -@1.0", "VIDEO1.DLL#0"}));
  // A filled chain slot goes when its module is removed; another slot empties.
  config.RemoveModule(host->Child(0));
  config.RemoveModule(config.AllNodes().FindByNumber("PRN.DLL", 0));
  config.RemoveModule(config.AllNodes().FindByNumber("VIDEO1.DLL", 0));
  EXPECT_EQ(Tree(config), (std::vector<std::string>{"ZHOST.DLL#0", "  -@2.1", "  -@2.2", "  -@8.1", "  -@8.2",
                                                    "  -@8.3", "  -@8.4", "  CHAIN.DLL#1@1.0", "  -@1.0"}));
  // A copy takes the source's free number, its values and what fits below it.
  config.PlaceModule(Slot(host, kSlotCom, 2), D("PRN.DLL"));
  config.AllNodes().FindByNumber("PRN.DLL", 0)->Params->Obtain(5)->FValInt = 7;
  THardConfig other;
  THardNode* copy = other.CopyModule(nullptr, host, modules_);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Tree(other), (std::vector<std::string>{"ZHOST.DLL#0", "  CHAIN.DLL#1@1.0", "  -@2.1", "  PRN.DLL#0@2.2",
                                                   "  -@8.1", "  -@8.2", "  -@8.3", "  -@8.4", "  -@1.0"}));
  EXPECT_EQ(other.AllNodes().FindByNumber("PRN.DLL", 0)->Params->GetValueInt(5, 0), 7);
  // A module the descriptor list does not know is not copied.
  THardNode unknown;
  unknown.FileName = "NONE.DLL";
  EXPECT_EQ(other.CopyModule(nullptr, &unknown, modules_), nullptr);
}

TEST_F(HardwareTest, TheDriverViewLimitsDefaultsAndMasksParameterValues) {
  TWModDescript* d = D("PRN.DLL");
  auto* speed = static_cast<TWModParameter*>(d->GetParams()->CreateItem(1));
  speed->FParType = 1;
  speed->FMinVal = 10;
  speed->FMaxVal = 100;
  speed->FDefInt = 50;
  auto* secret = static_cast<TWModParameter*>(d->GetParams()->CreateItem(2));
  secret->FParName = "#PS#Password";
  auto* keep = static_cast<TWModParameter*>(d->GetParams()->CreateItem(3));
  keep->FParType = 1;
  keep->FMaxVal = 9;
  keep->FStoreDef = true;
  auto* odd = static_cast<TWModParameter*>(d->GetParams()->CreateItem(4));
  odd->FParType = 9;

  THardConfig config;
  THardNode* node = config.PlaceModule(nullptr, d);
  int rules = 0;
  struct Rule : TPropRuleDeviceDriver {
    int* count;
    explicit Rule(int* c) : count(c) {}
    void ApplyRules(TDeviceDriver*) override { ++*count; }
    bool IsPropertyAllowed(TDeviceDriver*, const std::string&) override { return true; }
  } rule(&rules);
  TDeviceDriver driver(node, &rule);

  EXPECT_EQ(driver.GetParamInt(1), 50);
  driver.SetParamInt(1, 500);
  EXPECT_EQ(node->Params->FindByIdent(1)->FValInt, 100);
  driver.SetParamInt(1, -3);
  EXPECT_EQ(driver.GetParamInt(1), 10);
  driver.SetParamInt(1, 50);  // the default is not kept
  EXPECT_EQ(node->Params->FindByIdent(1), nullptr);
  driver.SetParamInt(3, 0);  // unless StoreDef
  ASSERT_NE(node->Params->FindByIdent(3), nullptr);
  EXPECT_EQ(rules, 4);

  driver.SetParamText(2, "s3cret");
  EXPECT_EQ(driver.GetParamText(2), "******");
  EXPECT_EQ(node->Params->FindByIdent(2)->FValStr, "s3cret");  // stored as it is
  driver.SetParamText(2, "******");                            // the mask committed back
  EXPECT_EQ(node->Params->FindByIdent(2)->FValStr, "s3cret");
  driver.SetParamText(2, "");
  EXPECT_EQ(node->Params->FindByIdent(2), nullptr);
  driver.SetParamBlob(2, "bytes");
  EXPECT_EQ(node->Params->FindByIdent(2)->FValStr, std::string("\x01** BLOB **"));
  EXPECT_EQ(driver.GetParamBlob(2), "bytes");
  EXPECT_EQ(driver.GetParamText(4), "Unknown prop type");

  EXPECT_EQ(TDeviceDriver::GetParamPropName(d, 3), "PRN_DLL_0001_0003");
  EXPECT_EQ(driver.GetDriverKind(), 0);
  const TPropInfo* version = TDeviceDriver::StaticClass()->FindProperty("DLLFileName");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(GetStrProp(&driver, version), "PRN.DLL");
  TDeviceDriver empty;
  EXPECT_EQ(GetStrProp(&empty, version), "");
  EXPECT_EQ(empty.GetParamInt(1), 0);
}

TEST_F(HardwareTest, EachDriverParameterIsAPropertyOfItsKind) {
  auto* d = new TWModDescript;
  d->FFileName = "Tbl.dll";
  d->FModIdent = 1;
  modules_.AddSorted(d);
  const struct {
    const char* Name;
    int32_t Type;
    const char* PropType;  // null: no property
    bool ReadOnly;
  } cases[] = {{"Port", 0, "TSTRDeviceDriverProperty", false},
               {"Speed", 1, "TINTDeviceDriverProperty", false},
               {"Device[PROPEDIT:LINKTYPE12]", 1, "TDeviceDriverLinkTypePrp", false},
               {"Mask[PROPEDIT:LINKTYPE12]", 2, "THEXDeviceDriverProperty", false},
               {"Mode", 3, "TLSTDeviceDriverProperty", false},
               {"Key", 4, "TBINDeviceDriverProperty", false},
               {"Config[PROPEDIT:DEVICECONFIGV1]", 5, "TDeviceDriverConfigV1Prp", false},
               {"Notes", 5, "TBLBDeviceDriverProperty", false},
               {"#HD#Secret", 0, nullptr, false},
               {"#RO#Serial", 0, "TSTRDeviceDriverProperty", true},
               {"Odd", 9, "TSTRDeviceDriverProperty", true}};
  for (int32_t i = 0; i < int32_t(std::size(cases)); ++i) {
    auto* p = static_cast<TWModParameter*>(d->GetParams()->CreateItem(i));
    p->FParName = cases[i].Name;
    p->FParType = cases[i].Type;
    p->FMaxVal = 1000;
    p->FDescription = "help " + std::to_string(i);
  }
  THardConfig config;
  TDeviceDriver driver(config.PlaceModule(nullptr, d), nullptr);
  std::vector<const TPropInfo*> props;
  CustomPropsOfInstance(&driver, props, 0);
  size_t next = 0;
  for (int32_t i = 0; i < int32_t(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].Name);
    if (cases[i].PropType == nullptr) continue;
    ASSERT_LT(next, props.size());
    const TPropInfo* prop = props[next++];
    EXPECT_EQ(prop->Name, TDeviceDriver::GetParamPropName(d, i));
    EXPECT_EQ(prop->Index, i);
    EXPECT_EQ(prop->PropType->Name, cases[i].PropType);
    EXPECT_EQ(prop->HasSetter(), !cases[i].ReadOnly);
  }
  EXPECT_EQ(next, props.size());

  // Values go through the driver: texts, numbers and the blob of a document.
  auto prop = [&](int32_t index) {
    for (const TPropInfo* p : props)
      if (p->Index == index) return p;
    return static_cast<const TPropInfo*>(nullptr);
  };
  SetStrProp(&driver, prop(0), "COM2");
  SetOrdProp(&driver, prop(1), 5000);
  SetStrProp(&driver, prop(6), "<Config/>");
  EXPECT_EQ(driver.GetParamText(0), "COM2");
  EXPECT_EQ(driver.GetParamInt(1), 1000);
  EXPECT_EQ(driver.GetParamBlob(6), "<Config/>");
  EXPECT_EQ(GetStrProp(&driver, prop(6)), "<Config/>");
  EXPECT_EQ(GetStrProp(&driver, prop(10)), "Unknown prop type");

  // Captions: the band, then name, display name and help of each parameter.
  TStringList captions;
  std::vector<const TPropInfo*> again;
  enumClassTypeProps(TDeviceDriver::StaticClass(), &driver, &captions, 0, again);
  const std::string text = captions.Text();
  EXPECT_EQ(text.rfind("[Options=Options]", 0), 0u) << text;
  for (const char* line :
       {"TBL_DLL_0001_0002=Device//help 2", "TBL_DLL_0001_0009=Serial//help 9", "TBL_DLL_0001_0008=Secret//help 8"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(HardwareTest, FiscalTypeValuesIgnoreNegativeCurrencyNumbers) {
  auto* col = RegisterLoaded<TFiscDevParamsCol>(kFiscDevParamsRefNo, "FISCDEVPARAMS");
  auto* item = static_cast<TFiscDevParams*>(col->CreateItem(5));
  EXPECT_EQ(item->GetCode(), 5);
  auto* value = static_cast<TFiscTypeProp*>(item->GetValues()->CreateItem(7));
  value->FRefNo = 52;
  value->SetValue(-1);
  EXPECT_EQ(value->FValue, 0);
  value->SetValue(3);
  EXPECT_EQ(value->FValue, 3);
  value->FRefNo = 50;
  value->SetValue(-1);
  EXPECT_EQ(value->FValue, -1);
  EXPECT_EQ(col->GetFieldName("Values"), "FiscTypeProps");
  EXPECT_EQ(item->GetValues()->GetFieldName("$PRNTFIELD$"), "FISCDEV");
}

}  // namespace
}  // namespace vq::test
