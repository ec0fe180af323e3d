// Component trees, defined properties through the runtime's reader and
// writer (string lists, the "Data" of bit sets and integer rows) and the
// transport-stream helpers of the object stream.
#include <gtest/gtest.h>

#include "core/data/componentio.h"
#include "core/data/memstream.h"
#include "core/data/sortcollection.h"
#include "core/system/errors.h"
#include "core/values/longset.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"

namespace vq::test {

class TPanelComp : public TComponent {
  VQ_OBJECT(TPanelComp, TComponent)
 public:
  explicit TPanelComp(TComponent* owner = nullptr) : TComponent(owner) {}
  std::string Caption;
  int32_t Width = 0;
  TComponent* Buddy = nullptr;
  TNotifyEvent OnClick;
  int LoadedCalls = 0;
  void Loaded() override {
    TComponent::Loaded();
    ++LoadedCalls;
  }
};

// A form: writes its owned components as its children.
class TFormComp : public TComponent {
  VQ_OBJECT(TFormComp, TComponent)
 public:
  explicit TFormComp(TComponent* owner = nullptr) : TComponent(owner) {}
  ~TFormComp() override = default;
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) override {
    for (int i = 0; i < ComponentCount(); ++i) proc(Components(i));
  }
  void PanelClick(TObject*) {}
  std::string Title;
  TStringList* GetLines() { return &Lines; }
  TStringList Lines;
};

class THolder : public TAutoCreatePersistent {
  VQ_OBJECT(THolder, TAutoCreatePersistent)
 public:
  THolder() : Rows(2) {}
  int32_t Code = 0;
  TLongSet256* GetSet() { return &Set; }
  TIntValuesList* GetRows() { return &Rows; }
  TStringList* GetLines() { return &Lines; }
  TLongSet256 Set;
  TIntValuesList Rows;
  TStringList Lines;
};

}  // namespace vq::test

namespace vq::test {

VQ_BEGIN_CLASS(TPanelComp)
VQ_PROP(Caption, &TPanelComp::Caption, &TPanelComp::Caption);
VQ_PROP(Width, &TPanelComp::Width, &TPanelComp::Width);
VQ_PROP(Buddy, &TPanelComp::Buddy, &TPanelComp::Buddy);
VQ_PROP(OnClick, &TPanelComp::OnClick, &TPanelComp::OnClick);
VQ_END_CLASS

VQ_BEGIN_CLASS(TFormComp)
VQ_PROP(Title, &TFormComp::Title, &TFormComp::Title);
VQ_PROP(Lines, &TFormComp::GetLines, nullptr);
VQ_METHOD(PanelClick);
VQ_END_CLASS

VQ_BEGIN_CLASS(THolder)
VQ_PROP(Code, &THolder::Code, &THolder::Code);
VQ_PROP(Set, &THolder::GetSet, nullptr);
VQ_PROP(Rows, &THolder::GetRows, nullptr);
VQ_PROP(Lines, &THolder::GetLines, nullptr);
VQ_END_CLASS

namespace {

class ComponentTrees : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterClasses({TPanelComp::StaticClass(), TFormComp::StaticClass()});
    form.SetName("Main");
    form.Title = "Orders";
    form.Lines.Add("first");
    first = new TPanelComp(&form);
    first->SetName("Left");
    first->Caption = "Left side";
    first->Width = 120;
    first->OnClick = MethodOf<&TFormComp::PanelClick>(&form);
    second = new TPanelComp(&form);
    second->SetName("Right");
    second->Width = 70000;
    first->Buddy = second;  // a sibling: written by name
    second->Buddy = &form;  // the root: written as "Owner"
  }

  TFormComp form;
  TPanelComp* first = nullptr;
  TPanelComp* second = nullptr;
};

TEST_F(ComponentTrees, RoundTripRebuildsChildrenReferencesAndHandlers) {
  const std::string bytes = ObjectToNetString(&form);
  TFormComp target;
  auto* stale = new TPanelComp(&target);
  stale->SetName("Stale");
  ASSERT_TRUE(NetStringToObject(target, bytes));

  EXPECT_EQ(target.Name(), "Main");
  EXPECT_EQ(target.Title, "Orders");
  EXPECT_EQ(target.Lines.Count(), 1);
  EXPECT_EQ(target.FindComponent("Stale"), nullptr);  // owned components go first
  ASSERT_EQ(target.ComponentCount(), 2);
  auto* left = ObjectAs<TPanelComp>(target.FindComponent("Left"));
  auto* right = ObjectAs<TPanelComp>(target.FindComponent("Right"));
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(left->Caption, "Left side");
  EXPECT_EQ(left->Width, 120);
  EXPECT_EQ(right->Width, 70000);
  EXPECT_EQ(left->Buddy, right);
  EXPECT_EQ(right->Buddy, &target);
  EXPECT_EQ(left->OnClick.Method().Data, &target);
  EXPECT_EQ(left->OnClick.Method().Code, MethodOf<&TFormComp::PanelClick>(&target).Method.Code);
  for (TPanelComp* p : {left, right}) {
    EXPECT_EQ(p->LoadedCalls, 1);
    EXPECT_FALSE(p->ComponentState().Contains(csLoading));
  }
  // Written again, the tree gives the same bytes.
  EXPECT_EQ(ObjectToNetString(&target), bytes);
}

TEST_F(ComponentTrees, CreatesOnlyExpectedRegisteredComponents) {
  TStringStream s(ObjectToNetString(&form));
  std::unique_ptr<TObject> made = CreateObjectFromNetStream(TComponent::StaticClass(), nullptr, s);
  auto* copy = ObjectAs<TFormComp>(made.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ComponentCount(), 2);

  TStringStream again(ObjectToNetString(&form));
  EXPECT_THROW(CreateObjectFromNetStream(TPanelComp::StaticClass(), nullptr, again), ProcessErrorException);
}

// The component-stream loader reads a tree saved as an object stream; callers
// that accept only the binary and text forms refuse it.
TEST_F(ComponentTrees, ComponentStreamLoaderReadsObjectStreamForm) {
  const std::string bytes = ObjectToNetString(&form);
  TFormComp target;
  LoadComponentFromString(&target, bytes, 0, nullptr);
  EXPECT_EQ(target.Title, "Orders");
  auto* left = ObjectAs<TPanelComp>(target.FindComponent("Left"));
  auto* right = ObjectAs<TPanelComp>(target.FindComponent("Right"));
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(left->Caption, "Left side");
  EXPECT_EQ(left->Buddy, right);
  EXPECT_EQ(right->Width, 70000);

  TFormComp refused;
  try {
    LoadComponentFromString(&refused, bytes, kLoadComponentFormsOnly, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.Message()), "Unknown DFM format");
  }
  EXPECT_EQ(refused.ComponentCount(), 0);
}

TEST_F(ComponentTrees, UnknownChildClassFailsAndLeavesNoHalfReadChild) {
  std::string bytes = ObjectToNetString(&form);
  // Same length, so the structure and sizes stay valid.
  const size_t at = bytes.find("TPanelComp", bytes.find("TPF0"));
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 10, "TPanelXXXX");
  TFormComp target;
  try {
    NetStringToObject(target, bytes);
    ADD_FAILURE() << "no error";
  } catch (const EReadError& e) {
    EXPECT_NE(std::string(e.Message()).find("Class TPanelXXXX not found"), std::string::npos);
  }
  EXPECT_EQ(target.ComponentCount(), 0);
  EXPECT_FALSE(target.ComponentState().Contains(csLoading));
}

TEST_F(ComponentTrees, PlainComponentStreamWithMethodHook) {
  std::vector<std::string> hooked;
  TStringStream s;
  WriteComponentToNetStream(&form, s, [&](TNetWriter&, TObject* instance, const TPropInfo* prop) {
    hooked.push_back(ObjectAs<TComponent>(instance)->Name() + "." + prop->Name);
  });
  const std::string bytes = s.DataString();
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), "TPF0");
  // The plain writer leaves out values equal to their defaults: Right has no handler.
  EXPECT_EQ(hooked, (std::vector<std::string>{"Left.OnClick"}));

  TFormComp target;
  TNetReader reader(nullptr, 0, bytes.data(), bytes.size());
  reader.PlainMode = true;
  reader.ReadComponentTree(target);
  EXPECT_EQ(reader.DataPosition(), bytes.size());
  auto* left = ObjectAs<TPanelComp>(target.FindComponent("Left"));
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->Buddy, target.FindComponent("Right"));
  EXPECT_FALSE(left->OnClick);
}

// ---- defined properties ----

class DefinedProperties : public ::testing::Test {
 protected:
  void SetUp() override { RegisterClasses({THolder::StaticClass()}); }
  void TearDown() override { SetNetTextCodec({}); }
};

TEST_F(DefinedProperties, BitSetAndIntegerRowsKeepBytesThatLookLikeText) {
  THolder h;
  h.Code = 5;
  // Bits 0-7 of 0xEF, 0xBB, 0xBF: the set's bytes open with a byte-order mark.
  for (int byte = 0; byte < 3; ++byte) {
    const uint8_t v = byte == 0 ? 0xEF : byte == 1 ? 0xBB : 0xBF;
    for (int bit = 0; bit < 8; ++bit)
      if (v & (1 << bit)) h.Set.Include(byte * 8 + bit);
  }
  h.Set.Include(255);
  const int32_t row1[] = {0x00BFBBEF, -1};
  const int32_t row2[] = {3, 4};
  h.Rows.AddValues(row1);
  h.Rows.AddValues(row2);

  const std::string bytes = ObjectToNetString(&h);
  EXPECT_NE(bytes.find("\x08Set.Data"), std::string::npos);
  EXPECT_NE(bytes.find("\x09Rows.Data"), std::string::npos);
  THolder back;
  back.Set.Include(100);
  ASSERT_TRUE(NetStringToObject(back, bytes));
  EXPECT_EQ(back.Code, 5);
  EXPECT_EQ(back.Set.GetAsString(), h.Set.GetAsString());
  EXPECT_FALSE(back.Set.Contains(100));
  EXPECT_EQ(back.Rows.SaveToString(), h.Rows.SaveToString());
  EXPECT_EQ(back.Rows.GetCount(), 2);
}

TEST_F(DefinedProperties, TopLevelSetsAndRowsRoundTrip) {
  TLongSet2040 set;
  set.Include(0);
  set.Include(2039);
  TLongSet2040 setBack;
  ASSERT_TRUE(NetStringToObject(setBack, ObjectToNetString(&set)));
  EXPECT_EQ(setBack.GetAsString(), set.GetAsString());

  TIntValuesList rows(1);
  for (int32_t v : {9, -4, 70000}) rows.AddValues(std::span<const int32_t>(&v, 1));
  TIntValuesList rowsBack(1);
  ASSERT_TRUE(NetStringToObject(rowsBack, ObjectToNetString(&rows)));
  EXPECT_EQ(rowsBack.SaveToString(), rows.SaveToString());
  TIntValuesList empty(1);
  rowsBack.Assign(&rows);
  ASSERT_TRUE(NetStringToObject(rowsBack, ObjectToNetString(&empty)));
  EXPECT_EQ(rowsBack.GetCount(), 0);
}

TEST_F(DefinedProperties, StringListLinesGoThroughTheTextConversion) {
  // A conversion that marks every 8-bit string shows which path wrote the lines.
  SetNetTextCodec({[](const TObject*, const TPropInfo*, const std::string& s) { return "<" + s + ">"; },
                   [](const TObject*, const TPropInfo*, const std::string& s) {
                     return s.size() >= 2 && s.front() == '<' ? s.substr(1, s.size() - 2) : s;
                   },
                   false,
                   {}});
  THolder h;
  h.Lines.Add("alpha");
  h.Lines.Add("\xD0\xB1\xD0\xB5\xD1\x82\xD0\xB0");
  h.Lines.Add("");
  const std::string bytes = ObjectToNetString(&h);
  EXPECT_NE(bytes.find("<alpha>"), std::string::npos);
  THolder back;
  back.Lines.Add("old");
  ASSERT_TRUE(NetStringToObject(back, bytes));
  EXPECT_TRUE(back.Lines.Equals(h.Lines));

  // An empty list reads back empty, also in the plain form.
  THolder none;
  TStringStream plain;
  {
    TNetWriter w(plain, TNetWriter::TPlain::Plain);
    w.WriteObject(&h);
    w.Finish();
  }
  TNetReader r(nullptr, 0, plain.DataString().data(), plain.DataString().size());
  r.PlainMode = true;
  r.ReadInto(none);
  EXPECT_TRUE(none.Lines.Equals(h.Lines));
}

// ---- transport streams ----

TEST(TransportStreams, SingleAndTwoStreamFormsMatchTheStreamHelpers) {
  RegisterClasses({THolder::StaticClass()});
  THolder h;
  h.Code = 77;
  h.Lines.Add("x");
  TStringStream direct;
  WriteObjectToNetStream(&h, nullptr, direct, "*");

  TToolMemoryStream single;
  WriteObjectToTransportStreams(&h, nullptr, single.Transport(), "*");
  EXPECT_EQ(single.DataString(), direct.DataString());
  single.SetPosition(0);
  THolder back;
  ASSERT_TRUE(ReadObjectFromTransportStreams(back, nullptr, single.Transport()));
  EXPECT_EQ(back.Code, 77);
  EXPECT_EQ(single.Position(), single.Size());

  TToolMemoryStream struc, data;
  WriteObjectToTransportStreams(&h, struc.Transport(), data.Transport(), "CODE");
  struc.SetPosition(0);
  data.SetPosition(0);
  THolder masked;
  ASSERT_TRUE(ReadObjectFromTransportStreams(masked, struc.Transport(), data.Transport()));
  EXPECT_EQ(masked.Code, 77);
  EXPECT_EQ(masked.Lines.Count(), 0);
  EXPECT_THROW(WriteObjectToTransportStreams(&h, nullptr, nullptr, "*"), EWriteError);
}

}  // namespace
}  // namespace vq::test
