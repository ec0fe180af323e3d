#include "check/checkitem.h"
#include "check/checkstartup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/orders.h"
#include "check/ordersessions.h"
#include "checktestkinds.h"
#include "core/system/errors.h"
#include "kernel/errorkernel.h"
#include "rtl/object.h"
#include "support/errorcode.h"

namespace vq::test {
namespace {

struct StateCase {
  TDrawItemState from;
  TDrawItemState to;
  TDrawItemState expected;
};

// The start-up the programs share (the test program runs it too): stored
// checks name their classes, and 505 and 3200 are ignored by the error kernel.
TEST(CheckModelStartUp, ClassesAreFoundByNameAndTheTwoCodesAreIgnored) {
  InitCheckModel();
  for (const char* name : {"TDish", "TOrderSession", "tPrintedDocFullInfo", "TCheckCurrLine"})
    EXPECT_NE(FindCheckClass(name), nullptr) << name;
  EXPECT_NE(FindClass("TReturnOrderData"), nullptr);
  EXPECT_NE(FindClass("TCheckItemError"), nullptr);
  EXPECT_FALSE(ErrorKernel().NeedProcessForCode(505));
  EXPECT_FALSE(ErrorKernel().NeedProcessForCode(3200));
  EXPECT_TRUE(ErrorKernel().NeedProcessForCode(506));
}

TEST(CheckItemState, StatesAboveFixedNeverGoDown) {
  const StateCase cases[] = {
      {disOpened, disFixed, disFixed},     {disFixed, disOpened, disOpened},      {disPrinted, disOpened, disPrinted},
      {disPrinted, disFixed, disPrinted},  {disPrinted, disClosed, disClosed},    {disClosed, disPartClosed, disClosed},
      {disDeleted, disClosed, disDeleted}, {disPartClosed, disClosed, disClosed}, {disLocked, disNone, disNone},
      {disClosed, disDeleted, disDeleted},
  };
  for (const auto& c : cases) {
    TTestLine line;
    line.PutState(c.from);
    line.SetState(c.to, false);
    EXPECT_EQ(line.GetState(), c.expected) << int(c.from) << " -> " << int(c.to);
  }
}

TEST(CheckItemState, RecursiveCloseLeavesDeletedChildren) {
  TTestLine dish;
  dish.PutState(disPrinted);
  auto* open = static_cast<TTestLine*>(dish.GetChildren()->Add(new TTestLine));
  auto* deleted = static_cast<TTestLine*>(dish.GetChildren()->Add(new TTestLine));
  deleted->PutState(disDeleted);
  auto* grandChild = static_cast<TTestLine*>(open->GetChildren()->Add(new TTestLine));

  dish.SetState(disOpened, true);  // refused at the top: nothing moves
  EXPECT_EQ(dish.GetState(), disPrinted);
  EXPECT_EQ(open->GetState(), disOpened);

  dish.SetState(disClosed, true);
  EXPECT_EQ(dish.GetState(), disClosed);
  EXPECT_EQ(open->GetState(), disClosed);
  EXPECT_EQ(grandChild->GetState(), disClosed);
  EXPECT_EQ(deleted->GetState(), disDeleted);
}

TEST(CheckItemState, PlainStoresAndTests) {
  TTestLine line;
  EXPECT_EQ(line.GetState(), disOpened);  // a new item
  EXPECT_TRUE(line.Changed);
  line.PutState(disClosed);
  EXPECT_TRUE(line.IsClosedState());
  line.SetInState(disPartClosed, false);
  EXPECT_EQ(line.GetState(), disOpened);
  line.SetInState(disPartClosed, true);
  EXPECT_TRUE(line.GetPartClosed());
  EXPECT_TRUE(line.CanEdit());
  line.PutState(disClosed);
  EXPECT_FALSE(line.CanEdit());
  line.PutState(disFixed);
  EXPECT_TRUE(line.IsOpenedOrFixed());
}

// A list that records its notifications.
class TRecordingList : public TCheckItemList {
 public:
  void OnChange(TChangeKind kind, TDrawItem* item) override {
    Notes.push_back({kind, item});
    TCheckItemList::OnChange(kind, item);
  }
  std::vector<std::pair<TChangeKind, TDrawItem*>> Notes;
};

TEST(CheckItemList, ClearHidesItemsWhileTheyAreFreed) {
  TRecordingList list;
  for (int i = 0; i < 3; ++i) list.Add(new TTestLine);
  std::vector<std::pair<int32_t, TDrawItem*>> seen;
  TTestLine::OnDestroy = [&](TTestLine*) { seen.push_back({list.Count(), list.Items(0)}); };
  list.Clear();
  TTestLine::OnDestroy = nullptr;
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& s : seen) {
    EXPECT_EQ(s.first, 0);
    EXPECT_EQ(s.second, nullptr);
  }
  EXPECT_EQ(list.Count(), 0);
}

TEST(CheckItemList, DetachExtractDeleteAndNotices) {
  TRecordingList list;
  auto* a = static_cast<TTestLine*>(list.Add(new TTestLine));
  auto* b = static_cast<TTestLine*>(list.Add(new TTestLine));
  auto* c = static_cast<TTestLine*>(list.AddItem(new TTestLine));  // no notice
  ASSERT_EQ(list.Notes.size(), 2u);
  EXPECT_EQ(list.IndexOf(c), 2);

  TTestLine stranger;
  list.Notes.clear();
  list.Extract(&stranger);
  EXPECT_TRUE(list.Notes.empty());
  EXPECT_EQ(list.Count(), 3);

  list.Extract(b);
  ASSERT_EQ(list.Notes.size(), 1u);
  EXPECT_EQ(list.Notes[0].first, TDrawItemList::ckRemoved);
  EXPECT_EQ(list.IndexOf(b), -1);
  b->Tag = 7;  // still alive, now ours
  delete b;

  int destroyed = 0;
  TTestLine::OnDestroy = [&](TTestLine* line) { destroyed += line == a; };
  list.Delete(0);
  TTestLine::OnDestroy = nullptr;
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(list.Count(), 1);

  list.Notes.clear();
  list.DetachAll();
  ASSERT_EQ(list.Notes.size(), 1u);
  EXPECT_EQ(list.Notes[0].first, TDrawItemList::ckCleared);
  EXPECT_EQ(list.Count(), 0);
  c->Tag = 3;
  delete c;
}

TEST(CheckItemList, NonCheckItemFailsTheAssertion) {
  TCheckItemList list;
  auto* plain = new TDrawItem;
  EXPECT_THROW(list.Add(plain), EAssertionFailed);
}

TEST(CheckItemList, Lookups) {
  TCheckItemList list;
  auto* zero = static_cast<TCheckItem*>(list.Add(new TTestLine));
  auto* other = static_cast<TCheckItem*>(list.Add(new TTestOtherLine));
  auto* line = static_cast<TCheckItem*>(list.Add(new TTestLine));
  other->SetUNI(5);
  line->SetUNI(5);
  line->SetGuidString("{0A1B2C3D-0000-4000-8000-00000000ABCD}");
  other->SetGuidString("{0A1B2C3D-0000-4000-8000-00000000ABCD}");

  EXPECT_EQ(zero->GetUNI(), 0);
  EXPECT_EQ(list.FindByUNI(0), nullptr);
  EXPECT_EQ(list.FindByUNI(5), other);
  EXPECT_EQ(list.FindByUNIAndClass(5, TTestLine::StaticClass()), nullptr);
  EXPECT_EQ(list.FindByUNIAndClass(5, TCheckItem::StaticClass()), other);
  // The first GUID match decides: it is of another class, so nothing.
  EXPECT_EQ(list.FindByGUID("{0a1b2c3d-0000-4000-8000-00000000abcd}", TTestLine::StaticClass()), nullptr);
  EXPECT_EQ(list.FindByGUID("{0a1b2c3d-0000-4000-8000-00000000abcd}", TTestOtherLine::StaticClass()), other);
  EXPECT_EQ(list.FindByGUID("", TCheckItem::StaticClass()), nullptr);
}

TEST(CheckItem, NewItemsGetDistinctUpperCaseGuids) {
  TTestLine a, b;
  EXPECT_NE(a.GetGuidString(), b.GetGuidString());
  EXPECT_EQ(a.GetGuidString().size(), 38u);
  EXPECT_EQ(a.GetGuidString(), UpperCase(a.GetGuidString()));
}

TEST(CheckItem, ClearingModifiedReachesEveryChild) {
  TTestLine dish;
  auto* modifier = static_cast<TTestLine*>(dish.GetChildren()->Add(new TTestLine));
  auto* nested = static_cast<TTestLine*>(modifier->GetChildren()->Add(new TTestLine));
  modifier->SetModified(true);
  nested->SetModified(true);
  dish.SetModified(true);
  EXPECT_TRUE(modifier->GetModified());  // setting true stays on the dish
  dish.SetModified(false);
  EXPECT_FALSE(modifier->GetModified());
  EXPECT_FALSE(nested->GetModified());
}

TEST(CheckItem, NewUNIWithoutSessionOrCheckRaises) {
  TTestLine dish;
  EXPECT_EQ(CodeOf([&] { dish.AssignNewUNI(); }), 2206);
  TOrderSession session;
  EXPECT_EQ(CodeOf([&] { session.AssignNewUNI(); }), 2207);
}

TEST(CheckItem, PublishedPropertiesKeepTheirOrder) {
  std::vector<std::string> names;
  for (const TPropInfo* p : TCheckItem::StaticClass()->Properties()) names.push_back(p->Name);
  const std::vector<std::string> expected{"State",      "PartClosed",   "Number",      "Sifr",     "UNI",
                                          "GuidString", "SortOrder",    "Code",        "Name",     "iCreator",
                                          "iAuthor",    "iCreatorRole", "iAuthorRole", "Modified", "Tag",
                                          "PackTag",    "RefColNum",    "StrTag"};
  EXPECT_EQ(names, expected);
  const TPropInfo* state = TCheckItem::StaticClass()->FindProperty("State");
  EXPECT_EQ(state->PropType->Name, "TDrawItemState");
  EXPECT_EQ(std::string(TCheckItem::StaticClass()->FindProperty("GuidString")->PropType->Name), "TGUIDString");
}

TEST(CheckItemList, SessionLoadedWrapsForeignExceptions) {
  TOrderSessions root;
  TCheckItemList list;
  auto* line = static_cast<TTestLine*>(list.Add(new TTestLine));
  line->Sifr = 12;
  TTestLine::OnSessionLoaded = [](TTestLine*) { throw std::runtime_error("boom"); };
  try {
    list.SessionLoaded(&root);
    ADD_FAILURE() << "no error";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.GetErrorCode(), 2027);
    EXPECT_NE(std::string(e.what()).find("boom"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("TTestLine"), std::string::npos);
  }
  // A reported program error goes on as it is (2028 is only logged).
  TTestLine::OnSessionLoaded = [](TTestLine*) { throw ProcessErrorException(2999, "reported"); };
  EXPECT_EQ(CodeOf([&] { list.SessionLoaded(&root); }), 2999);
  TTestLine::OnSessionLoaded = nullptr;
}

TEST(CheckItemList, AddedItemsBindAtOnceWhenTheListHasARoot) {
  TOrderSessions root;
  TCheckItemList list;
  int bound = 0;
  TTestLine::OnSessionLoaded = [&](TTestLine*) { ++bound; };
  list.Add(new TTestLine);
  EXPECT_EQ(bound, 0);
  list.SessionLoaded(&root);
  EXPECT_EQ(bound, 1);
  EXPECT_EQ(list.GetRoot(), &root);
  list.Add(new TTestLine);
  EXPECT_EQ(bound, 2);
  list.AddItem(new TTestLine);  // no notice, no binding
  EXPECT_EQ(bound, 2);
  TTestLine::OnSessionLoaded = nullptr;
}

TEST(CheckItem, GetValueReadsPublishedProperties) {
  TTestLine line;
  line.CreationDateTime = TDateTime(1.5);
  line.BigCount = int64_t(1) << 40;
  line.Seat = -3;
  line.PutState(disClosed);
  line.StrTag = "text";
  struct Case {
    const char* name;
    int64_t expected;
  };
  const Case cases[] = {
      {"CreationDateTime", 129600000},
      {"BigCount", int64_t(1) << 40},
      {"seat", -3},
      {"State", 6},
      {"Modified", 0},
      {"StrTag", -7},  // not an ordinal
      {"NoSuchProperty", -7},
      {"Visit", -7},  // no session
  };
  for (const auto& c : cases) EXPECT_EQ(line.GetValue(c.name, -7), c.expected) << c.name;
}

TEST(CheckItem, AssignCopiesTheTreeDeeply) {
  TOrderSession source;
  source.OrderIdent = 4;
  TTestLine* dish = AddLine(&source, 30);
  dish->Sifr = 55;
  static_cast<TCheckItem*>(dish->GetChildren()->Add(new TTestOtherLine))->Tag = 9;
  TOrderSession copy;
  AddLine(&copy, 99);  // replaced
  copy.Assign(&source);
  EXPECT_EQ(copy.OrderIdent, 4);
  EXPECT_EQ(copy.GetGuidString(), source.GetGuidString());
  ASSERT_EQ(copy.GetLines()->Count(), 1);
  auto* copied = ObjectAs<TTestLine>(copy.GetLines()->Items(0));
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, dish);
  EXPECT_EQ(copied->GetUNI(), 30);
  EXPECT_EQ(copied->Sifr, 55);
  EXPECT_EQ(copied->GetGuidString(), dish->GetGuidString());
  ASSERT_EQ(copied->GetChildren()->Count(), 1);
  EXPECT_NE(copied->GetChildren()->Items(0), dish->GetChildren()->Items(0));
  EXPECT_TRUE(ObjectAs<TTestOtherLine>(copied->GetChildren()->Items(0)));
  EXPECT_EQ(copied->GetChildren()->CheckItem(0)->Tag, 9);
}

// A small check: a session with two lines, one with two children.
void FillCheck(TCheckItemList& list) {
  auto* session = new TOrderSession;
  session->OrderIdent = 77;
  session->SetUNI(1);
  list.Add(session);
  TTestLine* dish = AddLine(session, 10);
  dish->Sifr = 1001;
  dish->Seat = 2;
  dish->StrTag = "no onions";
  dish->PutState(disPrinted);
  auto* modifier = static_cast<TTestLine*>(dish->GetChildren()->Add(new TTestLine));
  modifier->SetUNI(11);
  modifier->PutState(disDeleted);
  auto* other = new TTestOtherLine;
  other->SetUNI(12);
  other->iCreator = 5;
  dish->GetChildren()->Add(other);
  AddLine(session, 20)->Tag = -3;
}

TEST(CheckStream, ListSurvivesSaveAndLoad) {
  TCheckItemList original;
  FillCheck(original);
  const std::string bytes = original.SaveToString();

  TCheckItemList copy;
  copy.LoadFromString(bytes);
  ASSERT_EQ(copy.Count(), 1);
  auto* session = ObjectAs<TOrderSession>(copy.Items(0));
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->OrderIdent, 77);
  ASSERT_EQ(session->GetLines()->Count(), 2);
  auto* dish = ObjectAs<TTestLine>(session->GetLines()->Items(0));
  ASSERT_NE(dish, nullptr);
  EXPECT_EQ(dish->GetUNI(), 10);
  EXPECT_EQ(dish->Sifr, 1001);
  EXPECT_EQ(dish->Seat, 2);
  EXPECT_EQ(dish->StrTag, "no onions");
  EXPECT_EQ(dish->GetState(), disPrinted);
  auto* source = ObjectAs<TOrderSession>(original.Items(0));
  EXPECT_EQ(dish->GetGuidString(), source->GetLines()->CheckItem(0)->GetGuidString());
  ASSERT_EQ(dish->GetChildren()->Count(), 2);
  EXPECT_EQ(dish->GetChildren()->CheckItem(0)->GetState(), disDeleted);
  auto* other = ObjectAs<TTestOtherLine>(dish->GetChildren()->Items(1));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->GetUNI(), 12);
  EXPECT_EQ(other->iCreator, 5);
  EXPECT_EQ(session->GetLines()->CheckItem(1)->Tag, -3);

  EXPECT_EQ(copy.SaveToString(), bytes);
}

TEST(CheckStream, SingleItemSurvivesSaveAndLoad) {
  TTestLine line;
  line.Sifr = 3;
  line.SetUNI(-4);
  line.iAuthorRole = 9;
  line.GetChildren()->Add(new TTestOtherLine);
  const std::string bytes = line.SaveToString();
  TTestLine copy;
  copy.LoadFromString(bytes);
  EXPECT_EQ(copy.GetUNI(), -4);
  EXPECT_EQ(copy.iAuthorRole, 9);
  EXPECT_EQ(copy.GetGuidString(), line.GetGuidString());
  EXPECT_EQ(copy.GetChildren()->Count(), 1);
  EXPECT_EQ(copy.SaveToString(), bytes);
}

// Replaces the first occurrence of from by to (same length) in bytes.
std::string Renamed(std::string bytes, const std::string& from, const std::string& to) {
  const size_t at = bytes.find(from);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) bytes.replace(at, from.size(), to);
  return bytes;
}

TEST(CheckStream, OnlyCheckClassesAreCreated) {
  TCheckItemList original;
  FillCheck(original);
  const std::string bytes = original.SaveToString();
  // Same length names: a registered non-check class, an unregistered one and
  // the base class that no check registers.
  const std::string names[] = {"TTestAlienLine", "TTestNobodyXYZ"};
  for (const auto& name : names) {
    TCheckItemList copy;
    copy.Add(new TTestLine);
    try {
      copy.LoadFromString(Renamed(bytes, "TTestOtherLine", name));
      ADD_FAILURE() << name;
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("not found"), std::string::npos) << e.what();
    }
    EXPECT_EQ(copy.Count(), 0) << "nothing half-read stays";
  }
  EXPECT_THROW(FindCheckClass("TCheckItem"), EClassNotFound);
  EXPECT_THROW(FindCheckClass("TTestAlienLine"), EClassNotFound);
  EXPECT_THROW(FindCheckClass("TDrawItem"), EClassNotFound);
  EXPECT_THROW(FindCheckClass("TStringList"), EClassNotFound);
  EXPECT_EQ(FindCheckClass("ttestline"), TTestLine::StaticClass());
}

TEST(CheckStream, TruncatedAndFlippedInputNeverCrashes) {
  TCheckItemList original;
  FillCheck(original);
  const std::string bytes = original.SaveToString();
  for (size_t cut : {size_t(1), bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
    TCheckItemList copy;
    EXPECT_ANY_THROW(copy.LoadFromString(bytes.substr(0, cut))) << cut;
    EXPECT_EQ(copy.Count(), 0);
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::string flipped = bytes;
    flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    TCheckItemList copy;
    try {
      copy.LoadFromString(flipped);
    } catch (const std::exception&) {
      EXPECT_EQ(copy.Count(), 0) << i;
    }
  }
}

TEST(CheckItemServices, NoGUIDHasAnAddress) {
  for (const std::string guid : {"", "not a guid", "{529F1C8A-9516-4F5B-B5E1-5604960526C9}"})
    EXPECT_EQ(GetURLByGUID(guid), "") << guid;
  TOrder order;
  order.SetGuidString("{8F614E6A-FECF-45CA-98FF-AAD4ED91CFAE}");
  EXPECT_EQ(order.GetOrderURL(), "");
}

}  // namespace
}  // namespace vq::test
