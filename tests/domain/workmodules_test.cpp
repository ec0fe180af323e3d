// Work-module descriptors: parameter display names and default texts, the
// descriptor list's order and lookups, module events, and the two module
// calls answered by a loopback reference server.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "core/rpc_support.h"
#include "core/system/rpc.h"
#include "domain/stations/workmodules.h"
#include "domain_fixture.h"
#include "refs/sync/refremote.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

TWModDescript* NewDescript(const std::string& file, int32_t ident, int32_t aClass = 0, int32_t flags = 0) {
  auto* d = new TWModDescript;
  d->FFileName = file;
  d->FModIdent = ident;
  d->FAClass = aClass;
  d->FFlags = flags;
  d->FDispName = file + " driver";
  return d;
}

// The event data of a module event: LE32 code, then the descriptor.
std::string ModuleEvent(int32_t code, TWModDescript& d) {
  TBytesStream stream;
  for (int i = 0; i < 4; ++i) {
    const uint8_t b = uint8_t(uint32_t(code) >> (8 * i));
    stream.Write(&b, 1);
  }
  d.SaveToStream(stream);
  return std::string(reinterpret_cast<const char*>(stream.Bytes().data()), size_t(stream.Size()));
}

TEST(WorkModuleParameterTest, DisplayNamesAndAttributes) {
  struct Case {
    const char* name;
    const char* display;
    const char* attributes;  // comma text of the list afterwards
  };
  const Case cases[] = {
      {"#RO#Speed[9600,19200]", "Speed", "9600,19200"},
      {"#HD#Port", "Port", "HIDEPROP"},
      {"#HD##RO#Both", "#RO#Both", "HIDEPROP"},  // at most one prefix is taken
      {"#PS#Password", "#PS#Password", ""},      // the password prefix is no attribute
      {"Open[a", "Open", ""},                    // without "]" the list stays as it was
      {"Plain", "Plain", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWModParameter p;
    p.FParName = c.name;
    TStringList attributes;
    EXPECT_EQ(p.ParseName(&attributes), c.display);
    EXPECT_EQ(attributes.CommaText(), c.attributes);
    EXPECT_EQ(p.ParseName(nullptr), c.display);
  }
  EXPECT_EQ(StripParamNamePrefix("#PS#Key"), "Key");
  EXPECT_EQ(StripParamNamePrefix("#HD##RO#Key"), "#RO#Key");
}

TEST(WorkModuleParameterTest, DefaultTextsByType) {
  TWModParameter p;
  p.FDefStr = "text";
  p.FDefInt = 10;
  p.FMinVal = 9;
  p.GetValues()->CreateItem(0);
  static_cast<TWModParValue*>(p.GetValues()->At(0))->FValue = "first";
  p.GetValues()->CreateItem(1);
  static_cast<TWModParValue*>(p.GetValues()->At(1))->FValue = "second";
  const std::pair<int32_t, const char*> cases[] = {{0, "text"}, {4, "text"},   {1, "10"},
                                                   {2, "0A"},   {3, "second"}, {7, ""}};
  for (const auto& [type, text] : cases) {
    p.FParType = type;
    EXPECT_EQ(p.GetValueText(), text) << type;
  }
  p.FParType = 3;
  p.FDefInt = 11;  // beyond Values
  EXPECT_EQ(p.GetValueText(), "");
  p.FDefInt = 8;  // before the first
  EXPECT_EQ(p.GetValueText(), "");
}

TEST(WorkModuleListTest, OrderLookupsCopiesAndClasses) {
  TWModDescList list;
  list.AddSorted(NewDescript("video.dll", 1, 1100));
  list.AddSorted(NewDescript("COM.DLL", 2, 1200));
  list.AddSorted(NewDescript("com.dll", 1, 1200, wmfSingleInstance));
  list.AddSorted(NewDescript("ABC.DLL", 0, 0));
  ASSERT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.Descript(0)->FFileName, "ABC.DLL");
  EXPECT_EQ(list.Descript(1)->FModIdent, 1);
  EXPECT_EQ(list.FindModule("Com.Dll", 2), list.Descript(2));
  EXPECT_EQ(list.FindModule("COM.DLL", 3), nullptr);
  EXPECT_EQ(list.FindByFileName("COM.DLL"), list.Descript(1));
  EXPECT_EQ(list.Descript(4), nullptr);
  EXPECT_EQ(list.Descript(-1), nullptr);

  // Numbered instances unless flag 08 hex says there is only one.
  EXPECT_EQ(list.Descript(2)->GetInstanceName(2), "COM.DLL driver #2");
  EXPECT_EQ(list.Descript(1)->GetInstanceName(2), "com.dll driver");
  EXPECT_EQ(list.Descript(3)->GetInstanceName(2), "video.dll driver");

  TWModDescCloneList selected;
  list.SelectByClass(1200, selected);
  EXPECT_EQ(selected.GetCount(), 2);
  list.SelectByClass(1200, selected, [](TWModDescript* d) { return d->FModIdent == 2; });
  ASSERT_EQ(selected.GetCount(), 1);
  EXPECT_EQ(selected.Descript(0), list.Descript(2));  // not a copy

  std::unique_ptr<TSortCollection> classes = list.GetClassList();
  ASSERT_EQ(classes->GetCount(), 2);
  EXPECT_EQ(classes->GetItem(0)->GetIdent(), 1100);
  EXPECT_EQ(classes->GetItem(1)->GetIdent(), 1200);

  list.FVersion = 12;
  auto* param = static_cast<TWModParameter*>(list.Descript(2)->GetParams()->CreateItem(3));
  param->FParName = "Baud";
  TWModDescList copy;
  copy.Assign(&list);
  EXPECT_EQ(copy.FVersion, 12);
  ASSERT_EQ(copy.GetCount(), 4);
  EXPECT_NE(copy.Descript(2), list.Descript(2));
  ASSERT_NE(copy.Descript(2)->GetParams()->FindParam(3), nullptr);
  EXPECT_EQ(copy.Descript(2)->GetParams()->FindParam(3)->FParName, "Baud");
}

class WorkModuleClientTest : public DomainFixture {
 protected:
  ~WorkModuleClientTest() override {
    DoneWorkModClient();
    PostToAllFormsHook.Reset();
  }
};

TEST_F(WorkModuleClientTest, AModuleEventReplacesADescriptorInPlace) {
  std::vector<std::pair<int32_t, int32_t>> posted;
  PostToAllFormsHook.Set([&](int32_t w, int32_t l) { posted.emplace_back(w, l); });
  TWModDescList* list = GetWorkModDescList(false);
  TWModDescript* known = NewDescript("UNIFR.DLL", 3, 1200);
  list->AddSorted(known);

  TWModDescript changed;
  changed.FFileName = "unifr.dll";
  changed.FModIdent = 3;
  changed.FDispName = "Fiscal register";
  changed.FVersion = 7;
  auto* p = static_cast<TWModParameter*>(changed.GetParams()->CreateItem(2));
  p->FParName = "#PS#Password";
  ApplyWorkModuleEvent(ModuleEvent(0, changed));
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->Descript(0), known);  // the same object, new values
  EXPECT_EQ(known->FDispName, "Fiscal register");
  EXPECT_EQ(known->FVersion, 7);
  ASSERT_NE(known->GetParams()->FindParam(2), nullptr);
  EXPECT_TRUE(known->GetParams()->FindParam(2)->IsPassword());

  TWModDescript other;
  other.FFileName = "ABC.DLL";
  ApplyWorkModuleEvent(ModuleEvent(0, other));
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->Descript(0)->FFileName, "ABC.DLL");
  // Other codes change nothing but still tell the forms.
  other.FFileName = "XYZ.DLL";
  ApplyWorkModuleEvent(ModuleEvent(5, other));
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_EQ(posted, (std::vector<std::pair<int32_t, int32_t>>(3, {kWModListChanged, 0})));
  // A broken descriptor is refused and changes nothing.
  std::string broken = ModuleEvent(0, other);
  broken.resize(broken.size() / 2);
  EXPECT_ANY_THROW(ApplyWorkModuleEvent(broken));
  EXPECT_EQ(list->GetCount(), 2);
}

class WorkModuleServerTest : public WorkModuleClientTest {
 protected:
  WorkModuleServerTest() {
    StartStationPair(a_, b_);
    RefServerName = "B";
  }
  ~WorkModuleServerTest() override {
    DoneWorkModClient();
    StopStationPair(*a_, *b_);
    RefServerName.clear();
  }
  std::unique_ptr<TNetKernel> a_, b_;
};

TEST_F(WorkModuleServerTest, TheServerAnswersTheListOnceAndTheModuleFileByName) {
  static std::atomic<int> listCalls{0};
  static std::string askedFile;
  static int32_t fileArgs = 0;
  listCalls = 0;
  RegisterOwnServerFunction("AGetWorkModDescList", [](const TArrayOfConst&, TArrayOfConst& results) {
    ++listCalls;
    static TWModDescList served;
    served.FreeAll();
    served.FVersion = 4;
    served.AddSorted(NewDescript("ZED.DLL", 1, 1130));
    served.AddSorted(NewDescript("KBD.DLL", 1, 1130));
    results.push_back(TVarRec(static_cast<TObject*>(&served)));
  });
  RegisterOwnServerFunction("AGetWorkModFile", [](const TArrayOfConst& args, TArrayOfConst& results) {
    fileArgs = int32_t(args.size());
    askedFile = RPCArgToStr(args.at(0));
    results.push_back(TVarRec(std::string("\x01\x02packed", 8)));
  });
  int posts = 0;
  PostToAllFormsHook.Set([&](int32_t w, int32_t) { posts += w == kWModListChanged; });

  // Without the load flag nothing is asked.
  EXPECT_EQ(GetWorkModDescList(false)->GetCount(), 0);
  EXPECT_EQ(listCalls.load(), 0);
  TWModDescList* list = GetWorkModDescList(true);
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->Descript(0)->FFileName, "KBD.DLL");
  EXPECT_EQ(list->FVersion, 4);
  EXPECT_EQ(posts, 1);
  // A filled list never calls the server again.
  GetWorkModDescList(true);
  EXPECT_EQ(listCalls.load(), 1);

  // The ident does not travel: two descriptors of one file get the same bytes.
  EXPECT_EQ(AGetWorkModFile("KBD.DLL", 1), std::string("\x01\x02packed", 8));
  EXPECT_EQ(AGetWorkModFile("KBD.DLL", 2), std::string("\x01\x02packed", 8));
  EXPECT_EQ(askedFile, "KBD.DLL");
  EXPECT_EQ(fileArgs, 1);

  // A refused call raises the remote-call failure.
  RegisterOwnServerFunction("AGetWorkModFile", [](const TArrayOfConst&, TArrayOfConst&) { throw Exception("gone"); });
  EXPECT_THROW(AGetWorkModFile("KBD.DLL", 1), ERPCRunCdeclException);
}

}  // namespace
}  // namespace vq::test
