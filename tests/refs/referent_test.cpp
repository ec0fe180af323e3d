#include <cstring>
#include <memory>
#include <string>

#include "refs/items/referent.h"
#include "refs/items/storedscope.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refs_fixture.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

using ReferentItemTest = RefsFixture;

TEST_F(ReferentItemTest, GUIDIsTakenOnlyWhileLoadingAndHiddenForNewItemsOfLoadedCollections) {
  NewItemGUIDHook.Set([](TClass cls) { return cls != TTestChildItem::StaticClass(); });
  TTestCollection* c = NewCollection("TAXES");
  TTestItem* fresh = c->Add(0);
  ASSERT_NE(fresh, nullptr);
  const std::string guid = fresh->GetGUIDString();
  ASSERT_EQ(guid.size(), 38u);
  EXPECT_EQ(guid, UpperCase(guid));
  EXPECT_EQ(fresh->GetGUIDStringIfStored(), "") << "ident 0 in a loaded collection has no stored GUID yet";
  TTestItem* stored = c->Add(5);
  EXPECT_EQ(stored->GetGUIDStringIfStored(), stored->GetGUIDString());
  EXPECT_NE(stored->GetGUIDString(), guid);

  // Outside loading the text is ignored; through AssignValues it is taken upper-cased.
  const TPropInfo* prop = TTestItem::StaticClass()->FindProperty("GUIDString");
  SetStrProp(stored, prop, "{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}");
  EXPECT_NE(stored->GetGUIDString(), "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
  TTestItem source(9);
  source.SetFlag(TReferentItem::rfLoading, true);
  source.SetGUIDString("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}");
  source.SetFlag(TReferentItem::rfLoading, false);
  stored->AssignValues(&source);
  EXPECT_EQ(stored->GetGUIDString(), "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
  EXPECT_FALSE(stored->HasFlag(TReferentItem::rfLoading));

  auto* child = static_cast<TTestItem*>(TTestChildItem::StaticClass()->Create().release());
  child->Create(1);
  EXPECT_EQ(child->GetGUIDString(), "") << "the hook refuses this class";
  child->Free();
}

// A reader fills items from stored data: a stored item without GUID must
// come back without one, or every read would invent a GUID and every
// compare against the stored image would report it as a change.
TEST_F(ReferentItemTest, ItemsReadFromAStreamKeepTheirStoredGUIDOrNone) {
  RegisterClass(TTestItem::StaticClass());
  NewItemGUIDHook.Set([](TClass) { return true; });
  TTestCollection* source = NewCollection("TAXES");
  TTestItem* plain = nullptr;
  {
    TStoredItemScope stored;
    plain = source->Add(1, "plain");
  }
  TTestItem* marked = source->Add(2, "marked");
  ASSERT_EQ(plain->GetGUIDString(), "");
  ASSERT_EQ(marked->GetGUIDString().size(), 38u);
  const std::string markedGUID = marked->GetGUIDString();
  const std::string collectionBytes = ObjectToNetString(source);
  const std::string plainBytes = ObjectToNetString(plain);

  // The collection read back into itself after its items are gone.
  while (source->GetCount() > 0) source->AtFree(0);
  TStringStream stream(collectionBytes);
  source->LoadFromStream(stream, false);
  ASSERT_EQ(source->GetCount(), 2);
  EXPECT_EQ(source->Find<TTestItem>(1)->GetGUIDString(), "") << "collection read";
  EXPECT_EQ(source->Find<TTestItem>(2)->GetGUIDString(), markedGUID);

  size_t consumed = 0;
  std::unique_ptr<TObject> made =
      CreateObjectFromNetBytes(TTestItem::StaticClass(), plainBytes.data(), plainBytes.size(), consumed);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(static_cast<TTestItem*>(made.get())->GetGUIDString(), "") << "item read on its own";

  EXPECT_FALSE(TStoredItemScope::Active());
  EXPECT_EQ(source->Add(3)->GetGUIDString().size(), 38u) << "a new item after the reads gets one";
}

TEST_F(ReferentItemTest, SetIdentRules) {
  TTestCollection* c = NewCollection("TAXES");
  TTestItem* a = c->Add(1);
  TTestItem* b = c->Add(2);
  c->Add(3);

  TTestItem loose(7);
  loose.SetIdent(8);
  EXPECT_EQ(loose.GetIdent(), 8) << "without collection the ident just changes";

  EXPECT_NO_THROW(a->SetIdent(1));
  EXPECT_EQ(CodeOf([&] { a->SetIdent(2); }), 413);
  EXPECT_THROW(a->SetIdent(10), EBaseReferentException) << "a stored item keeps its ident";
  a->Children = "SUBITEMS";
  EXPECT_EQ(CodeOf([&] { a->SetIdent(10); }), 422);
  a->Children.clear();

  b->MarkNew(true);
  b->SetEditState(true);
  b->SetIdent(10);
  EXPECT_EQ(b->GetIdent(), 10);
  EXPECT_EQ(c->GetItem(2), b) << "re-sorted to the end";
  EXPECT_EQ(c->FindItem(10), b);
  EXPECT_EQ(c->FindItem(2), nullptr);
  EXPECT_EQ(b->GetCollection(), c);
  EXPECT_TRUE(b->HasFlag(TReferentItem::rfEditing)) << "re-keying keeps the edit state";
}

TEST_F(ReferentItemTest, StringReadTruncatesAndReturnsTheFullLength) {
  TTestItem item(1);
  item.Title = "Seventy";
  struct Case {
    int32_t buffer;
    std::string copied;
    bool zeroAfter;
  } cases[] = {{4, "Seve", false}, {7, "Seventy", false}, {8, "Seventy", true}, {0, "", false}};
  for (const Case& c : cases) {
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    int32_t length = c.buffer;
    ASSERT_TRUE(item.iGetStrProperty("title", buf, length)) << c.buffer;
    EXPECT_EQ(length, 7) << c.buffer;
    EXPECT_EQ(std::string(buf, c.copied.size()), c.copied) << c.buffer;
    EXPECT_EQ(buf[c.copied.size()], c.zeroAfter ? '\0' : '#') << c.buffer;
  }
  char buf[32];
  int32_t length = sizeof buf;
  ASSERT_TRUE(item.iGetStrProperty("*ClassName", buf, length));
  EXPECT_STREQ(buf, "TTestItem");
  length = sizeof buf;
  EXPECT_FALSE(item.iGetStrProperty("NoSuch", buf, length));
  EXPECT_EQ(length, 0);
  EXPECT_FALSE(item.iGetStrProperty("Code", buf, length)) << "an integer is not a string";
  EXPECT_EQ(log_->Count("TReferentItem.iGetStrProperty Code"), 1);
}

TEST_F(ReferentItemTest, TypedReadsConvertByKind) {
  TTestItem item(3);
  item.Code = -5;
  item.Big = int64_t(1) << 40;
  item.When = 1.5;
  item.Rate = 0.25;
  item.Active = true;

  intptr_t ord = 0;
  EXPECT_TRUE(item.iGetOrdProperty("Code", ord));
  EXPECT_EQ(ord, -5);
  EXPECT_TRUE(item.iGetOrdProperty("ACTIVE", ord));
  EXPECT_EQ(ord, 1);
  EXPECT_FALSE(item.iGetOrdProperty("Big", ord)) << "2^40 does not fit";
  EXPECT_EQ(ord, 0);
  EXPECT_EQ(log_->Count("TReferentItem.iGetOrdProperty ERangeError"), 1);
  item.Big = -7;
  EXPECT_TRUE(item.iGetOrdProperty("Big", ord));
  EXPECT_EQ(ord, -7);
  EXPECT_FALSE(item.iGetOrdProperty("Missing", ord));

  // Class references travel at full pointer width.
  ASSERT_TRUE(item.iGetOrdProperty("*ClassType", ord));
  EXPECT_EQ(reinterpret_cast<TClass>(ord), TTestItem::StaticClass());
  ASSERT_TRUE(item.iGetOrdProperty("*ClassParent", ord));
  EXPECT_EQ(reinterpret_cast<TClass>(ord), TReferentItem::StaticClass());

  int64_t i64 = 0;
  EXPECT_TRUE(item.iGetInt64Property("When", i64));
  EXPECT_EQ(i64, 129600000);
  EXPECT_TRUE(item.iGetInt64Property("Code", i64));
  EXPECT_EQ(i64, -5);
  EXPECT_FALSE(item.iGetInt64Property("Rate", i64)) << "a plain float is no Int64";
  EXPECT_FALSE(item.iGetInt64Property("Title", i64));

  double d = 0;
  EXPECT_TRUE(item.iGetDoubleProperty("Rate", d));
  EXPECT_EQ(d, 0.25);
  EXPECT_FALSE(item.iGetDoubleProperty("Code", d));
}

TEST_F(ReferentItemTest, NameBuffersCopyByTheirRule) {
  TTestItem item(1);
  item.Title = "abc";
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(item.GetNameBuf(buf, 8), 4);
  EXPECT_STREQ(buf, "abc");
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(item.GetNameBuf(buf, 3), 3);
  EXPECT_EQ(buf[3], '#');
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(item.GetAltNameBuf(buf, 8), 0) << "an empty text answers 0";
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(item.GetDisplayNameBuf(buf, 8), 4);
}

TEST_F(ReferentItemTest, RPCModeRegistersTheItemAndAnExtraLeaveReports362) {
  TTestCollection* c = NewCollection("TAXES");
  TTestItem* item = c->Add(4);
  EXPECT_TRUE(item->EnterRPCMode("Test"));
  EXPECT_FALSE(item->EnterRPCMode("Again"));
  ASSERT_EQ(c->RPCItemCount(), 1);
  const std::string busy = c->ExclusiveBusyText(true);
  EXPECT_NE(busy.find("has 1 records in RPC mode"), std::string::npos) << busy;
  EXPECT_NE(busy.find("TTestItem #4 from Test"), std::string::npos) << busy;
  item->LeaveRPCMode();
  EXPECT_EQ(c->RPCItemCount(), 0);
  EXPECT_EQ(log_->Count("362:"), 0);
  item->LeaveRPCMode();
  EXPECT_EQ(log_->Count("362: Extra LeaveRPCMode for item of item TTestItem #4"), 1);
  TTestItem loose(1);
  EXPECT_FALSE(loose.EnterRPCMode("No collection"));
}

// Entries leave from anywhere in the list and their places are taken again:
// each item still shows with its own reason.
TEST_F(ReferentItemTest, RPCItemsLeavingInAnyOrderKeepTheOthersReasons) {
  TTestCollection* c = NewCollection("TAXES");
  TTestItem* a = c->Add(1);
  TTestItem* b = c->Add(2);
  TTestItem* d = c->Add(3);
  ASSERT_TRUE(a->EnterRPCMode("first reason, long enough to need its own buffer"));
  ASSERT_TRUE(b->EnterRPCMode("second"));
  ASSERT_TRUE(d->EnterRPCMode("third"));
  b->LeaveRPCMode();
  std::string busy = c->ExclusiveBusyText(true);
  EXPECT_NE(busy.find("has 2 records in RPC mode"), std::string::npos) << busy;
  EXPECT_NE(busy.find("TTestItem #1 from first reason"), std::string::npos) << busy;
  EXPECT_NE(busy.find("TTestItem #3 from third"), std::string::npos) << busy;
  EXPECT_EQ(busy.find("second"), std::string::npos) << busy;
  a->LeaveRPCMode();
  ASSERT_TRUE(b->EnterRPCMode("again"));
  busy = c->ExclusiveBusyText(true);
  EXPECT_NE(busy.find("TTestItem #2 from again"), std::string::npos) << busy;
  EXPECT_EQ(busy.find("first reason"), std::string::npos) << busy;
  EXPECT_EQ(c->RPCItemCount(), 2);
  b->LeaveRPCMode();
  d->LeaveRPCMode();
  EXPECT_EQ(c->RPCItemCount(), 0);
  EXPECT_EQ(log_->Count("362:"), 0);
}

// A reason built at run time is the list's own copy: the caller's text may
// change or go while the item is in the call; literal reasons beside it read
// the same.
TEST_F(ReferentItemTest, RPCReasonBuiltAtRunTimeOutlivesTheCallersText) {
  TTestCollection* c = NewCollection("TAXES");
  TTestItem* a = c->Add(1);
  TTestItem* b = c->Add(2);
  auto text = std::make_unique<std::string>(" remote call (Lock), built past the short-string buffer");
  ASSERT_TRUE(a->EnterRPCMode(TRPCReason::Copied(*text)));
  text->assign(text->size(), 'x');
  text.reset();
  ASSERT_TRUE(b->EnterRPCMode("SendItemModifiedEvent"));
  std::string busy = c->ExclusiveBusyText(true);
  EXPECT_NE(busy.find("TTestItem #1 from  remote call (Lock), built past the short-string buffer"), std::string::npos)
      << busy;
  EXPECT_NE(busy.find("TTestItem #2 from SendItemModifiedEvent"), std::string::npos) << busy;
  // The copied entry leaves from the front; the literal one keeps its place
  // and a new copied reason takes the freed entry.
  a->LeaveRPCMode();
  std::string again = "again " + std::to_string(7);
  ASSERT_TRUE(a->EnterRPCMode(TRPCReason::Copied(again)));
  again.clear();
  busy = c->ExclusiveBusyText(true);
  EXPECT_NE(busy.find("has 2 records in RPC mode"), std::string::npos) << busy;
  const size_t literal = busy.find("TTestItem #2 from SendItemModifiedEvent");
  const size_t copied = busy.find("TTestItem #1 from again 7");
  ASSERT_NE(copied, std::string::npos) << busy;
  EXPECT_LT(literal, copied) << busy;
  b->LeaveRPCMode();
  a->LeaveRPCMode();
  EXPECT_EQ(c->RPCItemCount(), 0);
  EXPECT_EQ(log_->Count("362:"), 0);
}

TEST_F(ReferentItemTest, ItemReferencedThroughItsInterfaceOutlivesItsCollection) {
  TTestCollection* c = NewCollection("TAXES");
  c->Add(1, "kept");
  IPtr<IReferentItem> ref = c->FindItemIntf(1);
  ASSERT_TRUE(ref);
  c->SetName("");  // the registry's reference goes; the collection is ours now
  c->Free();
  char buf[8];
  EXPECT_EQ(ref->GetNameBuf(buf, 8), 5);
  EXPECT_EQ(ref->GetCollectionIntf().Get(), nullptr);
  ref.Reset();  // frees the item
}

TEST_F(ReferentItemTest, FindUsagesStopsAtTheLimit) {
  TTestCollection* taxes = NewCollection("TAXES");
  TTestItem* vat = taxes->Add(12, "VAT");
  TTestCollection* users = NewCollection("EMPLOYEES");
  for (int i = 1; i <= 8; ++i) users->Add(i)->Code = (i % 4 == 0) ? 99 : 12;
  ReferringPropsHook.Set([](int32_t refNo, TRefLinkInfos& infos, bool) {
    if (refNo == 12) infos.push_back({63, "Code"});
    return static_cast<int>(infos.size());
  });
  TStringList list;
  EXPECT_TRUE(vat->FindUsages(list));
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Get(0), "Code");
  RefUsageLimit = 0;
  list.Clear();
  EXPECT_TRUE(vat->FindUsages(list));
  EXPECT_EQ(list.Count(), 6) << "items 4 and 8 point elsewhere";
}

}  // namespace
}  // namespace vq::test
