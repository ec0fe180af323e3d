// "Export To XML" over the demo chain that vq7refserv serves on loopback:
// the collections marked for export under VQ7References, a classifier's leaf
// collections; and the dialog.
#include "shell/exchange/xmlexport.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <QCheckBox>
#include <QPushButton>

#include <filesystem>
#include <memory>

#include "core/system/errors.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "support/demologin.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::shelltest {
namespace {

class XMLExportOfTheChain : public uitest::GuiFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH)); }
  void TearDown() override { chain_.Stop(); }
  test::TTempFolder temp_{"vqxmlexport"};
  test::TDemoLogin chain_{"MANX"};
};

TEST_F(XMLExportOfTheChain, MarkedCollectionsGoUnderTheRootWithLeavesAndBlobs) {
  TAllReferences* all = AllReferences();
  ASSERT_NE(all, nullptr);
  // A classifier with leaf collections.
  TClassifier* classifier = nullptr;
  for (int i = 0; i < all->Count(); ++i) {
    TReferentCollection* c = all->GetCollection(i);
    c->SetXMLExport(false, c->GetXMLMask());
    if (auto* k = dynamic_cast<TClassifier*>(c); k && !classifier && k->GetLeafCollections().Count() > 1)
      classifier = k;
  }
  ASSERT_NE(classifier, nullptr);
  // Nothing marked: refused, and no empty file left behind.
  const std::string none = temp_.File("none.xml");
  EXPECT_THROW(ExportReferencesToXML(none, false), Exception);
  EXPECT_FALSE(std::filesystem::exists(none));
  TReferentCollection* currencies = FindCollectionByName("CURRENCIES", false, false);
  ASSERT_NE(currencies, nullptr);
  for (TReferentCollection* c : {static_cast<TReferentCollection*>(classifier), currencies})
    c->SetXMLExport(true, c->GetXMLMask());

  const std::string file = temp_.File("refs.xml");
  ExportReferencesToXML(file, true);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(file.c_str()));
  pugi::xml_node root = doc.child("VQ7References");
  ASSERT_TRUE(root);
  std::vector<std::string> names;
  for (pugi::xml_node n : root.children()) names.push_back(n.name());
  EXPECT_EQ(names.size(), 2u);
  for (TReferentCollection* c : {static_cast<TReferentCollection*>(classifier), currencies})
    EXPECT_NE(std::find(names.begin(), names.end(), c->GetNameText()), names.end()) << c->GetNameText();

  // Every currency is written, with its properties.
  int currencyItems = 0;
  for (pugi::xml_node item : root.child("CURRENCIES").child("Items").children("Item")) {
    EXPECT_TRUE(item.attribute("Name")) << "a currency without its name";
    ++currencyItems;
  }
  EXPECT_EQ(currencyItems, currencies->GetCount());

  pugi::xml_node leaves = root.child(classifier->GetNameText().c_str()).child("LeafCollections");
  ASSERT_TRUE(leaves);
  int listed = 0;
  for (pugi::xml_node item : leaves.children("ListItem")) {
    EXPECT_EQ(item.attribute("Name").value(), classifier->GetLeafCollections().GetCollection(listed)->GetNameText());
    ++listed;
  }
  EXPECT_EQ(listed, classifier->GetLeafCollections().Count());

  // The dialog: nothing without a file name; OK writes and closes.
  test::TScriptedContext program;
  program.Dialogs.AnswerFile(temp_.File("chosen.xml"));
  TfmXMLExport dialog;
  dialog.show();
  uitest::SaveScreenshot(dialog, "TfmXMLExport");
  dialog.accept();
  EXPECT_TRUE(dialog.isVisible());
  dialog.findChild<QPushButton*>("browse")->click();
  EXPECT_EQ(dialog.FileName(), temp_.File("chosen.xml"));
  ASSERT_EQ(program.Dialogs.FileChoices().size(), 1u);
  EXPECT_TRUE(program.Dialogs.FileChoices()[0].Save);
  EXPECT_EQ(program.Dialogs.FileChoices()[0].Caption, "XML Export Settings");
  EXPECT_EQ(program.Dialogs.FileChoices()[0].Filter, "XML file|*.XML");
  dialog.SetExportBlobs(true);
  dialog.accept();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(std::filesystem::exists(temp_.File("chosen.xml")));
}

}  // namespace
}  // namespace vq::shelltest
