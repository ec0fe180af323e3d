// Link paths, property conversion, the save/load registry and the
// references-base binding.
#include <gtest/gtest.h>

#include "localdb/refsql/linkpath.h"
#include "localdb/refsql/propconv.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/refsql/saveloadregistry.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "sqlpersist_fixture.h"

namespace vq::test {
namespace {

TEST(LinkPath, ElementsAndTrimming) {
  EXPECT_EQ(MakeLinkElement(0x00FF0102), std::string("\x02\x01\xFF", 3));
  uint16_t number = 0;
  uint8_t index = 0;
  DecodeLinkElement(std::string("\x02\x01\xFF", 3), number, index);
  EXPECT_EQ(number, 258);
  EXPECT_EQ(index, 255);
  EXPECT_EQ(LinkElementValue(std::string("\x02\x01\xFF", 3)), 66303);
  EXPECT_THROW(DecodeLinkElement("ab", number, index), EAssertionFailed);
  const std::string three("\x01\x00\x05\x00\x00\x00\x02\x00\x07", 9);
  EXPECT_EQ(TrimLinkPath(three), three.substr(0, 3));
  EXPECT_EQ(TrimLinkPath(three.substr(0, 3)), three.substr(0, 3));
  EXPECT_EQ(TrimLinkPath(""), "");
}

// Holds an object of a class no converter supports.
class TConvHolder : public TObject {
  VQ_OBJECT(TConvHolder, TObject)
 public:
  TSortCollection* GetHeld() const { return held_.get(); }

 private:
  std::unique_ptr<TSortCollection> held_ = std::make_unique<TSortCollection>();
};
VQ_BEGIN_CLASS(TConvHolder)
VQ_PROP(Held, &Self::GetHeld, nullptr);
VQ_END_CLASS

TEST(PropConv, ConversionsByPropertyKind) {
  TSqlTestItem item;
  const TClass cls = item.ClassType();
  auto prop = [&](const char* name) { return cls->FindProperty(name); };
  TPropConv::FromInt64(&item, prop("When"), 86400000);
  EXPECT_EQ(item.When, 1.0);  // milliseconds to days
  TPropConv::FromInt64(&item, prop("Rate"), 3);
  EXPECT_EQ(item.Rate, 3.0);
  TPropConv::FromFloat(&item, prop("Code"), 2.5);
  EXPECT_EQ(item.Code, 2);  // half to even
  TPropConv::FromFloat(&item, prop("Code"), 3.5);
  EXPECT_EQ(item.Code, 4);
  EXPECT_THROW(TPropConv::FromInt64(&item, prop("Code"), 1LL << 40), ERangeError);
  EXPECT_THROW(TPropConv::FromInt64(&item, prop("Title"), 1), EAssertionFailed);
  TPropConv::FromString(&item, prop("Kind"), "stkDrink");
  EXPECT_EQ(item.Kind, stkDrink);
  EXPECT_EQ(TPropConv::ToString(&item, prop("Kind")), "stkDrink");
  TPropConv::FromString(&item, prop("Kinds"), "5");
  EXPECT_EQ(TPropConv::ToString(&item, prop("Kinds")), "5");
  TPropConv::FromString(&item, prop("Rate"), "1.25");
  EXPECT_EQ(TPropConv::ToString(&item, prop("Rate")), "1.25");
  TPropConv::FromVarRec(&item, prop("Big"), TVarRec(static_cast<long long>(1) << 40));
  EXPECT_EQ(item.Big, 1LL << 40);
  EXPECT_THROW(TPropConv::FromVarRec(&item, prop("Big"), TVarRec(true)), EAssertionFailed);
  // Object properties need a handler for the held object's class; string
  // lists and bit sets have theirs from start-up.
  TConvHolder holder;
  EXPECT_THROW(TPropConv::ToString(&holder, holder.ClassType()->FindProperty("Held")), Exception);
  IPtr<IObjectSaveLoadIntf> handler(new TStringsSaveLoad());
  TPropConv::RegisterHandler(handler);
  TPropConv::FromString(&item, prop("Names"), "x\ny\n");
  EXPECT_EQ(TPropConv::ToString(&item, prop("Names")), item.Names->Text());
  EXPECT_EQ(item.Names->Count(), 2);
  TPropConv::UnregisterHandler(handler);
}

TEST(SaveLoadRegistry, LookupsFindOnlyItemSaveLoadInterfaces) {
  RegisterSQLiteKinds();
  IPtr<IItemSaveLoadIntf> found;
  EXPECT_FALSE(FindSaveLoadIntf("MENUITEMS", found));
  IPtr<IItemSaveLoadIntf> intf(new TItemSaveLoadIntf(&TvqdbSQLiteCMN::Class(), true, nullptr, "x"));
  RegisterSaveLoadIntf("MENUITEMS", IPtr<IInterface>(intf.Get()));
  EXPECT_TRUE(FindSaveLoadIntf("MENUITEMS", found));
  EXPECT_EQ(found.Get(), intf.Get());
  IPtr<IObjectSaveLoadIntf> other(new TStringsSaveLoad());
  RegisterSaveLoadIntf("OTHER", IPtr<IInterface>(other.Get()));
  EXPECT_FALSE(FindSaveLoadIntf("OTHER", found));
  RegisterSaveLoadIntf("MENUITEMS", nullptr);
  RegisterSaveLoadIntf("OTHER", nullptr);
  EXPECT_FALSE(FindSaveLoadIntf("MENUITEMS", found));
}

TEST(RefsBase, DriverKindAndSaveLoadObject) {
  RegisterSQLiteKinds();
  TRefsBaseIntf::Reset();
  EXPECT_EQ(TRefsBaseIntf::GetAlias(), "vq7");
  EXPECT_FALSE(TRefsBaseIntf::IsDriverKind(&TvqdbSQLite::Class()));
  TRefsBaseIntf::SetDBIntfClass(&TvqdbSQLiteCMN::Class());
  EXPECT_TRUE(TRefsBaseIntf::IsDriverKind(&TvqdbSQLite::Class()));
  EXPECT_TRUE(TRefsBaseIntf::IsDriverKind(&TVQDBIntf::Class()));
  EXPECT_FALSE(TRefsBaseIntf::IsDriverKind(&TvqdbSQLiteENC::Class()));
  EXPECT_FALSE(TRefsBaseIntf::HasItemSaveLoad());
  TRefsBaseIntf::CreateItemSaveLoad(nullptr);
  ASSERT_TRUE(TRefsBaseIntf::HasItemSaveLoad());
  EXPECT_TRUE(TRefsBaseIntf::ItemSaveLoad()->isAlias("VQ7"));
  TRefsBaseIntf::Reset();
  EXPECT_FALSE(TRefsBaseIntf::HasItemSaveLoad());
}

}  // namespace
}  // namespace vq::test
