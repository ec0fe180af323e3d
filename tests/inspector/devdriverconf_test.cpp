// Device-driver configurations: the schema read from a resource-only library
// that the test builds with the mingw binutils (windres and ld), truncated
// and corrupted copies of it, the old flat form converted, the choice of raw
// or schema editing, and the library's upgrade handshake with its log lines.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstring>
#include <fstream>
#include <mutex>

#include "core/system/errors.h"
#include "core/values/vqclass.h"
#include "domain/collection_fixture.h"
#include "domain/stations/hardware.h"
#include "domain/stations/workmodules.h"
#include "fixtures.h"
#include "inspector/editors/textbox.h"
#include "inspector/settings/settingsitem.h"
#include "inspector/xsd/devdriverconf.h"
#include "inspector/xsd/peresource.h"
#include "inspector/xsd/xsdsettings.h"
#include "kernel/errorkernel.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/propstore.h"

namespace vq::test {
namespace {

const std::string kSchema =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"DeviceConfig\">"
    "<xs:complexType><xs:all>"
    "<xs:element name=\"Port\"><xs:complexType><xs:all>"
    "<xs:element name=\"ComPort\" type=\"xs:integer\" default=\"1\"/>"
    "<xs:element name=\"Baud\" type=\"xs:integer\" default=\"9600\"/>"
    "</xs:all></xs:complexType></xs:element>"
    "<xs:element name=\"Print\"><xs:complexType><xs:all>"
    "<xs:element name=\"Header\" type=\"xs:string\" default=\"Welcome\"/>"
    "<xs:element name=\"Cut\" type=\"xs:boolean\" default=\"1\"/>"
    "</xs:all></xs:complexType></xs:element>"
    "</xs:all></xs:complexType></xs:element></xs:schema>";

std::string DriverTree(const std::string& xml) {
  pugi::xml_document doc;
  doc.load_string(xml.c_str());
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
  return out.str();
}

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class DeviceDriverLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    temp_ = new TTempFolder("vqdriverlib");
    dll_ = BuildLibrary(*temp_, "UniFR.DLL", {{"OTHER", "no schema here"}, {kDeviceConfigResource, kSchema}});
    image_ = ReadAll(dll_);
  }
  static void TearDownTestSuite() {
    delete temp_;
    temp_ = nullptr;
  }
  static TTempFolder* temp_;
  static std::string dll_;
  static std::string image_;
};
TTempFolder* DeviceDriverLibrary::temp_ = nullptr;
std::string DeviceDriverLibrary::dll_;
std::string DeviceDriverLibrary::image_;

uint32_t U32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(s[at + size_t(i)]);
  return v;
}
void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(v >> (8 * i));
}
void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = char(v);
  s[at + 1] = char(v >> 8);
}

TEST_F(DeviceDriverLibrary, TheSchemaResourceIsReadAsData) {
  ASSERT_FALSE(image_.empty());
  std::string data;
  ASSERT_TRUE(ReadPeRcDataFile(dll_, kDeviceConfigResource, data));
  EXPECT_EQ(data, kSchema);
  EXPECT_TRUE(ReadPeRcData(image_, "deviceConfigV01xsd", data));
  EXPECT_EQ(data, kSchema);
  EXPECT_TRUE(ReadPeRcData(image_, "OTHER", data));
  EXPECT_EQ(data, "no schema here");
  EXPECT_FALSE(ReadPeRcData(image_, "DEVICECONFIGV02XSD", data));
  EXPECT_TRUE(data.empty());
  // A library without the resource, a file that is no library.
  const std::string bare = BuildLibrary(*temp_, "bare.dll", {{"OTHER", "x"}});
  EXPECT_FALSE(ReadPeRcDataFile(bare, kDeviceConfigResource, data));
  EXPECT_FALSE(ReadPeRcData(kSchema, kDeviceConfigResource, data));
  EXPECT_FALSE(ReadPeRcDataFile(temp_->File("missing.dll"), kDeviceConfigResource, data));
}

TEST_F(DeviceDriverLibrary, EveryTruncationGivesNoSchema) {
  std::string data;
  for (size_t n = 0; n < image_.size(); ++n)
    ASSERT_FALSE(ReadPeRcData(std::string_view(image_).substr(0, n), kDeviceConfigResource, data)) << n;
}

TEST_F(DeviceDriverLibrary, CorruptedOffsetsGiveNoSchema) {
  const size_t pe = U32(image_, 0x3C);
  const size_t optional = pe + 24;
  const uint16_t optionalSize = uint16_t(uint8_t(image_[pe + 20]) | uint8_t(image_[pe + 21]) << 8);
  const bool wide = image_[optional] == 0x0B && image_[optional + 1] == 0x02;
  const size_t resourceDir = optional + (wide ? 112 : 96) + 16;
  const uint32_t resourceRva = U32(image_, resourceDir);
  // The section holding the resources, and the resource root in the file.
  const size_t sections = optional + optionalSize;
  size_t section = 0, root = 0;
  for (size_t s = sections;; s += 40) {
    const uint32_t va = U32(image_, s + 12), raw = U32(image_, s + 16);
    if (resourceRva >= va && resourceRva < va + raw) {
      section = s;
      root = U32(image_, s + 20) + (resourceRva - va);
      break;
    }
  }
  // The RCDATA type entry: one named (OTHER, DEVICE...) count 0, ids 1.
  const size_t typeEntry = root + 16;
  const size_t typeDir = root + (U32(image_, typeEntry + 4) & 0x7FFFFFFF);
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    bool wide16;
  } cases[] = {
      {"PE header beyond the file", 0x3C, uint32_t(image_.size()), false},
      {"PE header at the last bytes", 0x3C, uint32_t(image_.size() - 2), false},
      {"PE header far out", 0x3C, 0xFFFFFFF0u, false},
      {"too many sections", pe + 6, 0xFFFF, true},
      {"optional header larger than the file", pe + 20, 0xFFFF, true},
      {"resource directory outside every section", resourceDir, 0x7FFFFFF0u, false},
      {"resource section raw data beyond the file", section + 20, 0xFFFFFF00u, false},
      {"resource section raw size beyond the file", section + 16, 0x7FFFFFFFu, false},
      {"root entry counts beyond the section", root + 12, 0xFFFFFFFFu, false},
      {"type directory pointing at the root", typeEntry + 4, 0x80000000u, false},
      {"type directory far out", typeEntry + 4, 0xFFFFFFF0u, false},
      {"type entry naming data instead of a directory", typeEntry + 4, 0x00000010u, false},
      {"name entries counted beyond the section", typeDir + 12, 0xFFFFFFFFu, false},
      {"name string far out", typeDir + 16, 0xFFFFFFF0u, false},
  };
  std::string data;
  for (const Case& c : cases) {
    std::string bad = image_;
    if (c.wide16)
      Put16(bad, c.at, uint16_t(c.value));
    else
      Put32(bad, c.at, c.value);
    EXPECT_FALSE(ReadPeRcData(bad, kDeviceConfigResource, data)) << c.what;
  }
  // Any single byte set to 00 or FF: no read outside the image, and what
  // is found is no longer than the image.
  for (size_t i = 0; i < image_.size(); ++i)
    for (char b : {'\0', '\xFF'}) {
      std::string bad = image_;
      bad[i] = b;
      if (ReadPeRcData(bad, kDeviceConfigResource, data)) {
        ASSERT_LE(data.size(), bad.size()) << i;
      }
    }
}

TEST_F(DeviceDriverLibrary, LibraryNamesStayInsideTheDriversFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"UniFR.DLL", "/drv/UniFR.DLL"},
      {"..\\..\\etc\\passwd", "/drv/passwd"},
      {"/usr/lib/x.dll", "/drv/x.dll"},
      {"C:\\drivers\\httpcard.dll", "/drv/httpcard.dll"},
      {"..", ""},
      {"a/..", ""},
      {"", ""},
  };
  for (const auto& [name, path] : cases) EXPECT_EQ(DriverLibraryPath("/drv", name), path) << name;
  // The name is found in another letter case, as the drivers name it.
  EXPECT_EQ(ReadDriverSchema(temp_->Path(), "unifr.dll"), kSchema);
  EXPECT_EQ(ReadDriverSchema(temp_->Path(), "../" + std::string("UniFR.DLL")), kSchema);
  EXPECT_EQ(ReadDriverSchema(temp_->Path() + "/nowhere", "UniFR.DLL"), "");
}

std::string OldForm(const std::string& params) { return "<DriverParameters>" + params + "</DriverParameters>"; }

TEST(DeviceDriverConfig, OldConfigurationsAreConverted) {
  const std::string converted = ConvertOldConfiguration(
      kSchema,
      OldForm("<Parameter Name=\"baud\" IntegerValue=\"19200\"/><Parameter Name=\"Header\" StringValue=\"Hi\"/>"
              "<Parameter Name=\"ComPort\" IntegerValue=\"\"/><Parameter Name=\"Gone\" StringValue=\"x\"/>"));
  EXPECT_EQ(converted.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
  EXPECT_EQ(DriverTree(converted),
            "<DeviceConfig><Port><baud>19200</baud><ComPort>0</ComPort></Port><Print><Header>Hi</Header></Print>"
            "</DeviceConfig>");
  const std::string twice =
      "<xs:schema><xs:element name=\"R\"><xs:complexType><xs:all>"
      "<xs:element name=\"A\"><xs:complexType><xs:all><xs:element name=\"P\"/></xs:all></xs:complexType></xs:element>"
      "<xs:element name=\"B\"><xs:complexType><xs:all><xs:element name=\"p\"/></xs:all></xs:complexType></xs:element>"
      "</xs:all></xs:complexType></xs:element></xs:schema>";
  struct Case {
    std::string schema, config;
    const char* error;
  } cases[] = {
      {"<xs:schema/>", OldForm("<Parameter Name=\"Baud\" IntegerValue=\"1\"/>"),
       "Root element does not exist in schema"},
      {"<xs:schema><xs:element/></xs:schema>", OldForm("<Parameter Name=\"Baud\" IntegerValue=\"1\"/>"),
       "can not get a root name from schema"},
      {kSchema, OldForm(""), "Parameter count = 0"},
      {kSchema, OldForm("<Parameter IntegerValue=\"1\"/>"), "Undefined field name"},
      {kSchema, OldForm("<Parameter Name=\"\" IntegerValue=\"1\"/>"), "Field name is empty"},
      {kSchema, OldForm("<Parameter Name=\"Baud\"/>"), "Undefined field value"},
      {twice, OldForm("<Parameter Name=\"P\" StringValue=\"1\"/>"), "Parameter P is duplicated in schema"},
      {kSchema, OldForm("<Parameter Name=\"Nope\" StringValue=\"1\"/>"),
       "Could not find a single common field with schema"},
  };
  for (const Case& c : cases) {
    try {
      ConvertOldConfiguration(c.schema, c.config);
      ADD_FAILURE() << c.error;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.error);
    }
  }
}

TEST(DeviceDriverConfig, RawOrSchemaEditingIsChosenByTheConfiguration) {
  const std::string duplicated =
      "<xs:schema><xs:element name=\"DeviceConfig\"><xs:complexType><xs:all>"
      "<xs:element name=\"A\"><xs:complexType><xs:all><xs:element name=\"P\"/></xs:all></xs:complexType></xs:element>"
      "<xs:element name=\"B\"><xs:complexType><xs:all><xs:element name=\"P\"/></xs:all></xs:complexType></xs:element>"
      "</xs:all></xs:complexType></xs:element></xs:schema>";
  struct Case {
    const char* what;
    std::string schema, config;
    bool raw;
    bool converted;
  } cases[] = {
      {"no schema", "", "<DeviceConfig/>", true, false},
      {"a schema that is no XML", "<xs:schema", "<DeviceConfig/>", true, false},
      {"no configuration yet", kSchema, "", false, false},
      {"the old form", kSchema, OldForm("<Parameter Name=\"Baud\" IntegerValue=\"4800\"/>"), false, true},
      {"the old form with a duplicated parameter", duplicated, OldForm("<Parameter Name=\"P\" StringValue=\"1\"/>"),
       true, false},
      {"an old form without parameters compares its root", kSchema, OldForm(""), true, false},
      {"the root in another letter case", kSchema, "<deviceconfig/>", false, false},
      {"another root", kSchema, "<Settings/>", true, false},
      {"text that is no XML", kSchema, "ComPort=3", true, false},
  };
  for (const Case& c : cases) {
    std::string config = c.config;
    EXPECT_EQ(ChooseRawEditing(c.schema, config), c.raw) << c.what;
    EXPECT_EQ(config != c.config, c.converted) << c.what;
  }
}

// The log lines of level 0 while a test runs.
class TLogLines : public ILogWriter {
 public:
  void WriteLine(std::string_view line) override {
    std::lock_guard lock(m);
    lines.emplace_back(line);
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(m);
    std::vector<std::string> result;
    for (const std::string& l : lines)
      if (l.find("Device driver: ") != std::string::npos) result.push_back(l.substr(l.find("Device driver: ")));
    lines.clear();
    return result;
  }
  std::mutex m;
  std::vector<std::string> lines;
};

int32_t NotAsked(const char*, char*, int32_t*) { return 0; }
int32_t NoSize(const char*, char* buffer, int32_t* size) {
  if (buffer == nullptr) *size = 0;
  return 304;
}
int32_t HugeSize(const char*, char* buffer, int32_t* size) {
  if (buffer == nullptr) *size = kMaxUpgradeBuffer + 1;
  return 304;
}
int32_t Upgrades(const char* config, char* buffer, int32_t* size) {
  const std::string result = std::string("<Upgraded>") + config + "</Upgraded>";
  if (buffer == nullptr) {
    *size = int32_t(result.size() + 1);
    return 304;
  }
  std::memcpy(buffer, result.c_str(), result.size() + 1);
  return 0;
}
int32_t Fails(const char*, char* buffer, int32_t* size) {
  if (buffer == nullptr) {
    *size = 8;
    return 304;
  }
  return 7;
}
int32_t Unterminated(const char*, char* buffer, int32_t* size) {
  if (buffer == nullptr) {
    *size = 4;
    return 304;
  }
  std::memset(buffer, 'x', size_t(*size));
  return 0;
}

TEST(DeviceDriverUpgrade, TheHandshakeLogsEachStep) {
  auto log = std::make_shared<TLogLines>();
  SetLogWriter(0, log);
  ScopeExit restore([] { SetLogWriter(0, nullptr); });
  struct Case {
    TUpgradeXMLParams entry;
    std::string result;
    std::vector<std::string> lines;
  } cases[] = {
      {nullptr, "<C/>", {"Device driver: upgrade function not found in driver"}},
      {&NotAsked,
       "<C/>",
       {"Device driver: upgrade function found, request buffer size",
        "Device driver: upgrade function request buffer failed, code: 0"}},
      {&NoSize,
       "<C/>",
       {"Device driver: upgrade function found, request buffer size",
        "Device driver: upgrade function request buffer failed, BufferSize = 0"}},
      {&HugeSize,
       "<C/>",
       {"Device driver: upgrade function found, request buffer size",
        "Device driver: upgrade function request buffer failed, BufferSize = " +
            std::to_string(kMaxUpgradeBuffer + 1)}},
      {&Upgrades,
       "<Upgraded><C/></Upgraded>",
       {"Device driver: upgrade function found, request buffer size", "Device driver: upgrade function call success"}},
      {&Fails,
       "<C/>",
       {"Device driver: upgrade function found, request buffer size",
        "Device driver: upgrade function call failed, code: 7"}},
      {&Unterminated,
       "xxxx",
       {"Device driver: upgrade function found, request buffer size", "Device driver: upgrade function call success"}},
  };
  for (const Case& c : cases) {
    std::string config = "<C/>";
    RunUpgradeHandshake(c.entry, config);
    EXPECT_EQ(config, c.result);
    EXPECT_EQ(log->Take(), c.lines) << c.result;
  }
}

TEST(DeviceDriverUpgrade, LibrariesRunOnlyFromTheProgramsFolders) {
  TTempFolder program{"vqdriverprog"}, elsewhere{"vqdriverelse"};
  const std::string source = program.File("upgrader.c");
  std::ofstream(source) << "#include <string.h>\n"
                           "int UpgradeXMLParams(const char* c, char* b, int* s) {\n"
                           "  if (!b) { *s = (int)strlen(c) + 3; return 304; }\n"
                           "  strcpy(b, c); strcat(b, \"-2\"); return 0; }\n";
  const std::string inside = program.File("drivers/up.so"), outside = elsewhere.File("up.so");
  std::filesystem::create_directories(program.File("drivers"));
  ASSERT_EQ(std::system(("cc -shared -fPIC -o " + inside + " " + source).c_str()), 0);
  std::filesystem::copy_file(inside, outside);
  auto log = std::make_shared<TLogLines>();
  SetLogWriter(0, log);
  ScopeExit restore([] { SetLogWriter(0, nullptr); });

  std::string config = "v1";
  NativeUpgradeDriverConfig(program.Path(), inside, config);
  EXPECT_EQ(config, "v1-2");
  auto lines = log->Take();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("Device driver: start upgrade params; driver: ", 0), 0u);
  EXPECT_EQ(lines[2], "Device driver: upgrade function call success");

  config = "v1";
  NativeUpgradeDriverConfig(program.Path(), outside, config);
  NativeUpgradeDriverConfig(program.Path(), program.File("drivers/../../" + std::string("x.so")), config);
  EXPECT_EQ(config, "v1");
  lines = log->Take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Device driver: upgrade function not found in driver");

  // The default runs no library code at all.
  DefaultUpgradeDriverConfig(inside, config);
  EXPECT_EQ(config, "v1");
  lines = log->Take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Device driver: upgrade function not found in driver");
  DefaultUpgradeDriverConfig(program.File("missing.dll"), config);
  EXPECT_TRUE(log->Take().empty());
}

// A byte sequence on an object of its own.
class TBytesHolder : public TPersistent {
  VQ_OBJECT(TBytesHolder, TPersistent)
 public:
  TBINDeviceDriverProperty FBytes{std::string("1B 40")};
};

}  // namespace
}  // namespace vq::test

using vq::test::TBytesHolder;
VQ_BEGIN_CLASS(TBytesHolder)
VQ_PROP(Bytes, &TBytesHolder::FBytes, &TBytesHolder::FBytes);
VQ_END_CLASS

namespace vq::test {
namespace {

TEST(ByteSequences, TheFormsTextIsStoredOnOkOnly) {
  test::TScriptedContext context;
  TBytesHolder holder;
  TPropEditCommonHEXSequence editor(nullptr, 1, nullptr);
  editor.SetDialogs(context.Dialogs);
  editor.SetPropEntry(0, &holder, TBytesHolder::StaticClass()->FindProperty("Bytes"));
  EXPECT_TRUE(editor.GetAttribute(paDialog));
  EXPECT_TRUE(editor.GetAttribute(paReadOnly));
  EXPECT_FALSE(editor.GetAttribute(paMultiSelect));
  TEditInfo info;
  // Without the designers' form nothing changes.
  EXPECT_THROW(editor.ButtonClick(info), EPropertyUnchanged);
  std::string given;
  context.Dialogs.OnModal(&DefaultHexSequenceEdit, [&](std::string& text, TUserDialogs&) {
    given = text;
    text = "1B 40 0A";
    return true;
  });
  editor.ButtonClick(info);
  EXPECT_EQ(given, "1B 40");
  EXPECT_EQ(holder.FBytes.Value(), "1B 40 0A");
  context.Dialogs.OnModal(&DefaultHexSequenceEdit, [](std::string& text, TUserDialogs&) {
    text = "FF";
    return false;
  });
  EXPECT_THROW(editor.ButtonClick(info), EPropertyUnchanged);
  EXPECT_EQ(holder.FBytes.Value(), "1B 40 0A");
}

class DeviceDriverEditing : public DeviceDriverLibrary {
 protected:
  DeviceDriverEditing() {
    saved_ = DriversFolder();
    SetDriversFolder(temp_->Path());
    SetStoreBaseFolder(temp_->Path());
  }
  ~DeviceDriverEditing() override {
    SetDriversFolder(saved_);
    FlushSharedIniImage();
  }
  std::string saved_;
};

TEST_F(DeviceDriverEditing, AnOldConfigurationOpensInTheSchemaEditorWithItsValues) {
  test::TScriptedContext context;
  std::string upgradedFile;
  context.Dialogs.OnModal(&DefaultUpgradeDriverConfig,
                          [&](const std::string& file, std::string&) { upgradedFile = file; });
  std::map<std::string, std::string> shown;
  std::string caption;
  context.Dialogs.OnModal(&DefaultRunSettingsDialog, [&](TSettingsFormModel& model) {
    auto& item = dynamic_cast<TSettingsItemXML&>(model.Item());
    caption = item.Caption;
    EXPECT_EQ(item.Flags, 0);
    for (int i = 0; i < item.ParameterCount(); ++i) shown[item.ParameterName(i)] = item.GetParameterValue(i);
    item.SetParameterValue(item.IndexOfParameter("Cut"), "0");
    return true;
  });
  std::string config = OldForm("<Parameter Name=\"Baud\" IntegerValue=\"4800\"/>");
  EditDriverConfigDocument(test::CurrentProgramDialogs(), "unifr.dll", "Fiscal printer", config);
  EXPECT_EQ(upgradedFile, dll_);
  EXPECT_EQ(caption, "Fiscal printer");
  EXPECT_EQ(shown, (std::map<std::string, std::string>{
                       {"Baud", "4800"}, {"ComPort", "1"}, {"Header", "Welcome"}, {"Cut", "1"}}));
  EXPECT_EQ(DriverTree(config),
            "<DeviceConfig><Port><ComPort>1</ComPort><Baud>4800</Baud></Port>"
            "<Print><Header>Welcome</Header><Cut>0</Cut></Print></DeviceConfig>");
  // Cancel leaves the configuration.
  context.Dialogs.OnModal(&DefaultRunSettingsDialog, [](TSettingsFormModel&) { return false; });
  const std::string before = config;
  EXPECT_THROW(EditDriverConfigDocument(test::CurrentProgramDialogs(), "UniFR.DLL", "c", config), EPropertyUnchanged);
  EXPECT_EQ(config, before);
}

TEST_F(DeviceDriverEditing, WithoutASchemaTheTextIsEditedRaw) {
  test::TScriptedContext context;
  TTextBoxModel seen;
  context.Dialogs.OnModal(&DefaultShowTextBox, [&](TTextBoxModel& box, TUserDialogs&) {
    seen = box;
    box.Text = "<Edited/>";
    return true;
  });
  std::string config = "<Anything/>";
  EditDriverConfigDocument(test::CurrentProgramDialogs(), "missing.dll", "c", config);
  EXPECT_EQ(seen.Caption, "XML");
  EXPECT_FALSE(seen.ReadOnly);
  EXPECT_EQ(seen.Text, "<Anything/>");
  EXPECT_EQ(config, "<Edited/>");
  context.Dialogs.OnModal(&DefaultShowTextBox, [](TTextBoxModel&, TUserDialogs&) { return false; });
  EXPECT_THROW(EditDriverConfigDocument(test::CurrentProgramDialogs(), "missing.dll", "c", config), EPropertyUnchanged);
  EXPECT_EQ(config, "<Edited/>");
}

// A driver of a station's hardware: its library named by parameter 0, its
// configuration in parameter 1, its fiscal-device parameters by parameter 2.
class DeviceDriverRows : public KernelFixture {
 protected:
  DeviceDriverRows() {
    library_ = BuildLibrary(temp_, "UniFR.DLL", {{kDeviceConfigResource, kSchema}});
    saved_ = DriversFolder();
    SetDriversFolder(temp_.Path());
    SetStoreBaseFolder(temp_.Path());
    StartBaseReferenceManager(false, "STATION1");
    auto* params = RegisterLoaded<TFiscDevParamsCol>(kFiscDevParamsRefNo, "FISCDEVPARAMS");
    auto* fiscal = static_cast<TFiscDevParams*>(params->CreateItem(5));
    fiscal->FUniLibrary = "uni";
    descript_.FFileName = "UniFR.DLL";
    descript_.FModIdent = 1;
    for (int32_t index : {0, 1, 2}) {
      auto* p = static_cast<TWModParameter*>(descript_.GetParams()->CreateItem(index));
      p->FParType = index == 2 ? 1 : 0;
    }
    node_ = config_.PlaceModule(nullptr, &descript_);
    node_->Params->Obtain(0)->FValStr = "UniFR.DLL";
    node_->Params->Obtain(2)->FValInt = 5;
  }
  ~DeviceDriverRows() override {
    SetDriversFolder(saved_);
    FlushSharedIniImage();
    StopBaseReferenceManager();
  }
  TTempFolder temp_{"vqdriverrows"};
  std::string library_, saved_;
  TWModDescript descript_;
  THardConfig config_;
  THardNode* node_ = nullptr;
};

TEST_F(DeviceDriverRows, TheDriverOpensInSchemaEditingFromItsOldForm) {
  TDeviceDriver driver(node_, nullptr);
  ASSERT_EQ(driver.GetDriverKind(), 1);
  driver.SetParamBlob(1, OldForm("<Parameter Name=\"ComPort\" IntegerValue=\"4\"/>"));
  std::string caption;
  test::TScriptedContext context;
  context.Dialogs.OnModal(&DefaultRunSettingsDialog, [&](TSettingsFormModel& model) {
    auto& item = dynamic_cast<TSettingsItemXML&>(model.Item());
    caption = item.Caption;
    EXPECT_EQ(item.GetParameterValue(item.IndexOfParameter("ComPort")), "4");
    item.SetParameterValue(item.IndexOfParameter("Baud"), "115200");
    return true;
  });
  ASSERT_TRUE(EditDeviceDriverConfig(test::CurrentProgramDialogs(), driver));
  EXPECT_EQ(DriverTree(driver.GetParamBlob(1)),
            "<DeviceConfig><Port><ComPort>4</ComPort><Baud>115200</Baud></Port>"
            "<Print><Header>Welcome</Header><Cut>1</Cut></Print></DeviceConfig>");
  // Without fiscal-device parameters the base editor takes over.
  node_->Params->Obtain(2)->FValInt = 6;
  EXPECT_FALSE(EditDeviceDriverConfig(test::CurrentProgramDialogs(), driver));
  // A driver of another kind ends at once.
  TWModDescript plain;
  plain.FFileName = "PLAIN.DLL";
  THardConfig other;
  TDeviceDriver none(other.PlaceModule(nullptr, &plain), nullptr);
  EXPECT_THROW(EditDeviceDriverConfig(test::CurrentProgramDialogs(), none), EPropertyUnchanged);
}

}  // namespace
}  // namespace vq::test
