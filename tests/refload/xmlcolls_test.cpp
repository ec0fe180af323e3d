// The exchange set, the static reference property check, and the XML export
// of collections.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <filesystem>
#include <string>

#include "domain/meta/classinfos.h"
#include "domain/meta/reftables.h"
#include "loader_classes.h"
#include "loader_fixture.h"
#include "refload/colxml.h"
#include "refload/reftable.h"
#include "refload/staticrefs.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/streams/netwriter.h"
#include "rtl/object.h"
#include "rtl/streams.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

TReferentCollection* NamedCollection(const std::string& name) { return FindCollectionByName(name, false, false); }

using ExchangeCollectionsTest = LoaderFixture;

TEST_F(ExchangeCollectionsTest, CreateLoadMarkFree) {
  CreateReferences("REFSRV", 0);
  TReferentCollection* menu = NamedCollection("MENUITEMS");
  CreateXMLCollections();
  EXPECT_EQ(RefLoader().CollectionMode, 0);
  EXPECT_TRUE(RefLoader().XMLCollectionsCreated);
  int created = 0;
  for (const TRefCreationEntry& e : RefCreationTable()) {
    if (e.IsLeafOnly() || GetClass(e.ItemClass) == nullptr) continue;
    SCOPED_TRACE(e.TableName);
    TReferentCollection* x = NamedCollection(std::string("xml") + e.TableName);
    if (e.Flags & cfNotInExchange) {
      EXPECT_EQ(x, nullptr);
      continue;
    }
    ASSERT_NE(x, nullptr);
    ++created;
    EXPECT_TRUE(IsXMLCollection(x));
    EXPECT_EQ(x->GetRefID(), 1000 + e.RefNo);
    EXPECT_EQ(x->GetSynchronizerObject(), nullptr);
    EXPECT_FALSE(x->IsServerSynchronised());
  }
  EXPECT_GT(created, 0);
  // The working set is untouched; the exchange classifiers hold exchange leaves.
  EXPECT_EQ(NamedCollection("MENUITEMS"), menu);
  EXPECT_FALSE(IsXMLCollection(menu));
  if (auto* groups = dynamic_cast<TClassifier*>(NamedCollection("xmlCLASSIFICATORGROUPS"));
      groups && NamedCollection("xmlMENUITEMS")) {
    EXPECT_GE(groups->GetLeafCollections().IndexOf(NamedCollection("xmlMENUITEMS")), 0);
  }
  LoadXMLCollections();
  EXPECT_EQ(RefLoader().CollectionMode, 0);
  EXPECT_EQ(log_->Count("LoadReferences started (104 collections)"), 1);
  MarkXMLCollectionsExternal();
  if (TReferentCollection* x = NamedCollection("xmlMENUITEMS")) {
    EXPECT_TRUE(x->HasExternalSource());
  }
  FreeXMLCollections();
  EXPECT_FALSE(RefLoader().XMLCollectionsCreated);
  EXPECT_EQ(NamedCollection("xmlMENUITEMS"), nullptr);
  EXPECT_EQ(NamedCollection("MENUITEMS"), menu);
}

// What the server's "read" answers fills the exchange collection of a
// working collection by name: the items alone, the collection keeping its
// name and number; no other collection is reached.
TEST_F(ExchangeCollectionsTest, FillReadsTheItemsIntoTheExchangeCollectionAlone) {
  CreateReferences("REFSRV", 0);
  TReferentCollection* menu = NamedCollection("MENUITEMS");
  CreateXMLCollections();
  LoadXMLCollections();
  TReferentCollection* x = NamedCollection("xmlMENUITEMS");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(menu, nullptr);
  TReferentCollection source;
  source.SetItemClass(x->GetItemClass());
  for (int32_t ident : {7, 9}) ASSERT_NE(source.CreateItem(ident), nullptr);
  TBytesStream stream;
  WriteObjectToNetStream(&source, nullptr, stream, "{*}");
  const std::string data(reinterpret_cast<const char*>(stream.Bytes().data()), std::size_t(stream.Size()));

  for (const char* name : {"", "NOSUCH", "xmlMENUITEMS"}) EXPECT_FALSE(FillXMLCollection(name, data)) << name;
  EXPECT_EQ(x->GetCount(), 0);
  EXPECT_TRUE(FillXMLCollection("MENUITEMS", data));
  EXPECT_EQ(NamedCollection("xmlMENUITEMS"), x);
  EXPECT_EQ(x->GetRefID(), 1010);
  EXPECT_EQ(x->GetCount(), 2);
  EXPECT_NE(x->FindItem(9), nullptr);
  EXPECT_TRUE(x->IsLoaded());
  EXPECT_EQ(menu->FindItem(7), nullptr) << "the working collection is untouched";
  EXPECT_THROW(FillXMLCollection("MENUITEMS", std::string("\x01\x02", 2)), Exception);
  EXPECT_TRUE(x->IsLoaded()) << "a failed read still ends its load";
  FreeXMLCollections();
}

TEST_F(ExchangeCollectionsTest, TableNamesTakeThePrefixOnlyInExchangeMode) {
  EXPECT_EQ(GetTableNameByRefNo(10, "x"), "MENUITEMS");
  EXPECT_EQ(GetTableNameByRefNo(0, "Fallback"), "Fallback");
  RefLoader().CollectionMode = 1000;
  EXPECT_EQ(GetTableNameByRefNo(10, "x"), "xmlMENUITEMS");
  // A missing exchange collection is skipped without a word.
  EXPECT_NO_THROW(LoadCollection("MENUITEMS"));
  RefLoader().CollectionMode = 0;
}

class StaticRefsTest : public LoaderFixture {
 protected:
  StaticRefsTest() {
    ClearStaticRefProps();
    infos_ = CreateCollection(TClassInfos::StaticClass(), TClassInfoItem::StaticClass(), "", kClassInfosRefNo, false);
    links_ = static_cast<TRefLinks*>(
        CreateCollection(TRefLinks::StaticClass(), TRefLink::StaticClass(), "", kRefLinksRefNo, false));
    // Class TLoaderLeaf is described for collection 33.
    auto* info = static_cast<TClassInfoItem*>(infos_->CreateItem(33 * 256 + 1));
    info->SetNameOfClass(String32("TLoaderLeaf"));
    infos_->MarkLoaded();
    links_->MarkLoaded();
    // Collection 34 holds nodes, so a leaf's link into it is no leaf link.
    CreateCollection(TReferentCollection::StaticClass(), TLoaderNode::StaticClass(), "", 34, false);
  }
  ~StaticRefsTest() override { ClearStaticRefProps(); }
  void Link(int32_t refNo, const std::string& prop, int32_t target) {
    auto* link = static_cast<TRefLink*>(links_->CreateItem(MakeRefLinkIdent(refNo, links_->GetCount())));
    link->SetTableNames(prop);
    link->FLinkTable = target;
  }
  TReferentCollection* infos_ = nullptr;
  TRefLinks* links_ = nullptr;
};

TEST_F(StaticRefsTest, MissingLinksOtherNumbersAndClassesWithoutInfo) {
  RegisterStaticRefProp(TLoaderLeaf::StaticClass(), "Node", 36, TLoaderLeaf::StaticClass());
  RegisterStaticRefProp(TLoaderNode::StaticClass(), "Parent", 33, TLoaderNode::StaticClass());
  EXPECT_THROW(RegisterStaticRefProp(TLoaderLeaf::StaticClass(), "Nothing", 1, nullptr), EPropertyError);
  CheckStaticRefProperties();
  EXPECT_EQ(log_->Count("Static reference property 'Node' of class 'TLoaderLeaf' has no record in RefLinks table"), 1);
  EXPECT_EQ(log_->Count("Class 'TLoaderNode' has no corresponding record in ClassInfos table"), 1);
  // A record naming collection 34, whose items the target class is not.
  Link(33, "Node", 34);
  CheckStaticRefProperties();
  EXPECT_EQ(log_->Count("Static reference property 'Node' of class 'TLoaderLeaf' has different collection numbers "
                        "(34 and 36)"),
            1);
}

TEST_F(StaticRefsTest, AMatchingRecordOrACompatibleCollectionPasses) {
  RegisterStaticRefProp(TLoaderLeaf::StaticClass(), "Node", 34, TLoaderNode::StaticClass());
  Link(33, "Node", 34);
  CheckStaticRefProperties();
  ClearStaticRefProps();
  // Another number, but that collection holds the target class.
  RegisterStaticRefProp(TLoaderLeaf::StaticClass(), "Node", 40, TLoaderNode::StaticClass());
  CheckStaticRefProperties();
  EXPECT_EQ(log_->Count("Static reference property"), 0);
}

// A property registered by its target class alone declares the collection
// that holds the class once the collections exist, and a report names it.
TEST_F(StaticRefsTest, ADeclaredTargetClassStandsForItsCollection) {
  RegisterStaticRefProp(TLoaderLeaf::StaticClass(), "Node", 0, TLoaderNode::StaticClass());
  Link(33, "Node", 34);
  CheckStaticRefProperties();
  EXPECT_EQ(log_->Count("Static reference property"), 0);
  // A record naming a collection of leaves.
  CreateCollection(TReferentCollection::StaticClass(), TLoaderLeaf::StaticClass(), "", 35, false);
  links_->FindLink(33, "Node")->FLinkTable = 35;
  CheckStaticRefProperties();
  EXPECT_EQ(log_->Count("Static reference property 'Node' of class 'TLoaderLeaf' has different collection numbers "
                        "(35 and 34)"),
            1);
}

class ColXMLTest : public LoaderFixture {
 protected:
  ColXMLTest() : saved_(std::filesystem::current_path()) { std::filesystem::current_path(folder_.Path()); }
  ~ColXMLTest() override { std::filesystem::current_path(saved_); }
  TTempFolder folder_;
  std::filesystem::path saved_;
};

TEST_F(ColXMLTest, AClassifierAndItsLeavesGetAFileEachWithoutProtectedProperties) {
  auto* taxes = static_cast<TClassifier*>(
      CreateCollection(TClassifier::StaticClass(), TLoaderNode::StaticClass(), "", 33, false));
  TReferentCollection* rates =
      CreateCollection(TReferentCollection::StaticClass(), TLoaderLeaf::StaticClass(), "", 36, false);
  TReferentCollection* rules =
      CreateCollection(TReferentCollection::StaticClass(), TLoaderLeaf::StaticClass(), "", 37, false);
  taxes->LeafChildMode = 0;
  taxes->GetLeafCollections().AddCollection(rates);
  taxes->GetLeafCollections().AddCollection(rules);
  auto* rate = static_cast<TLoaderLeaf*>(rates->CreateItem(7));
  rate->FNode = 3;
  rate->FSecret = "password";
  for (TReferentCollection* c : {static_cast<TReferentCollection*>(taxes), rates, rules}) c->MarkLoaded();
  ExportCollectionsToXML({"TAXES", "TAXES", "NOSUCH"});
  for (const char* name : {"TAXES", "TAXRATES", "TAXDISHRULES"})
    EXPECT_TRUE(std::filesystem::exists(ColXMLFileName(name)));
  const auto lines = log_->Lines();
  auto position = [&](const std::string& text) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return int(i);
    return -1;
  };
  // The classifier's call writes its leaves, in leaf order.
  EXPECT_LT(position("Exporting to XML collection \"TAXES\""), position("Exporting to XML collection \"TAXRATES\""));
  EXPECT_LT(position("Exporting to XML collection \"TAXRATES\""),
            position("Exporting to XML collection \"TAXDISHRULES\""));
  EXPECT_EQ(log_->Count("Exporting to XML collection \"TAXES\""), 2);
  EXPECT_EQ(log_->Count("SaveColToXML at LoadReferences NOSUCH failed"), 1);
  EXPECT_EQ(log_->Count("SaveCollectionsToXML finished."), 1);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(ColXMLFileName("TAXRATES").c_str()));
  pugi::xml_node ref = doc.child("VQ7QueryResult").child("CommandResult").child("VQ7Reference");
  ASSERT_TRUE(ref);
  pugi::xml_node item = ref.child("Items").child("Item");
  ASSERT_TRUE(item);
  EXPECT_EQ(item.attribute("Ident").as_int(), 7);
  EXPECT_EQ(std::string(item.attribute("Node").value()), "3");
  EXPECT_FALSE(item.attribute("Secret"));
  EXPECT_FALSE(item.child("Secret"));
  EXPECT_TRUE(rates->GetXMLExport());
  EXPECT_EQ(rates->GetXMLMask(), "*");
}

}  // namespace
}  // namespace vq::test
