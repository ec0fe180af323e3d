// Links a schema names: the item's GUID, code or ident kept as text, the
// linked collection found through the class info that vqeditor:linkitemtype
// names, and no link kept as an empty text.
#include <gtest/gtest.h>

#include "domain/collection_fixture.h"
#include "domain/halls/restaurants.h"
#include "domain/meta/classinfos.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propreg.h"
#include "inspector/xsd/xsdlinks.h"
#include "inspector/xsd/xsdsettings.h"
#include "kernel/kernel_test_support.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "support/currentdialogs.h"

namespace vq::test {
namespace {

constexpr const char* kInfoGUID = "{6B2D1F0A-3C4E-4F51-9A7B-1C2D3E4F5A6B}";
constexpr const char* kHilltopGUID = "{0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0}";

// A GUID as a load gives it.
void GiveGUID(TReferentItem* item, const char* guid) {
  item->SetFlag(TReferentItem::rfLoading, true);
  item->SetGUIDString(guid);
  item->SetFlag(TReferentItem::rfLoading, false);
}

class XsdLinks : public KernelFixture {
 protected:
  XsdLinks() {
    RegisterStandardPropertyEditors();
    StartBaseReferenceManager(false, "STATION1");
    auto* infos = RegisterLoaded<TClassInfos>(kClassInfosRefNo, "CLASSINFOS");
    auto* info = static_cast<TClassInfoItem*>(infos->CreateItem(kRestaurantsRefNo * 256 + 1));
    GiveGUID(info, kInfoGUID);
    auto* restaurants = RegisterLoaded<TVQ7Restaurants>(kRestaurantsRefNo, "RESTAURANTS");
    for (int32_t ident : {1, 2}) {
      auto* r = static_cast<TVQ7Restaurant*>(restaurants->CreateItem(ident));
      r->FCode = ident * 10;
      r->FStatus = rsActive;
      if (ident == 2) GiveGUID(r, kHilltopGUID);
    }
  }
  ~XsdLinks() override { StopBaseReferenceManager(); }
};

std::string LinkParam(const char* name, const char* editor, const char* info) {
  return std::string("<xs:element name=\"") + name + "\" type=\"xs:string\" vqeditor:type=\"" + editor +
         "\" vqeditor:linkitemtype=\"" + info + "\"/>";
}

TEST_F(XsdLinks, TheItemIsKeptByGUIDCodeOrIdent) {
  const std::string schema =
      "<xs:schema><xs:element name=\"S\"><xs:complexType><xs:all><xs:element name=\"G\"><xs:complexType><xs:all>" +
      LinkParam("ByGUID", "vqLinkToGUID", kInfoGUID) + LinkParam("ByCode", "vqLinkToCode", kInfoGUID) +
      LinkParam("ByIdent", "vqLinkToSIFR", kInfoGUID) +
      LinkParam("Unknown", "vqLinkToSIFR", "{00000000-0000-0000-0000-0}") +
      "</xs:all></xs:complexType></xs:element></xs:all></xs:complexType></xs:element></xs:schema>";
  TSettingsItemXML item;
  item.SetArgs({schema, "", "links"});
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(&item);
  const struct {
    const char* name;
    const char* editor;
    const char* stored;
  } cases[] = {
      {"ByGUID", "TXSDvqLinkToGUIDEditor", kHilltopGUID},
      {"ByCode", "TXSDvqLinkToCodeEditor", "20"},
      {"ByIdent", "TXSDvqLinkToSIFREditor", "2"},
  };
  for (const auto& c : cases) {
    TvqInspectorRow* row = inspector.FindRow(c.name);
    ASSERT_NE(row, nullptr) << c.name;
    ASSERT_STREQ(row->Editor->EditorClassName(), c.editor);
    auto* editor = static_cast<TXSDvqLinkToSomeItemEditor*>(row->Editor);
    EXPECT_EQ(editor->GetItemClass(), TVQ7Restaurant::StaticClass()) << c.name;
    inspector.CommitValue(row, "2");
    EXPECT_EQ(item.GetParameterValue(item.IndexOfParameter(c.name)), c.stored) << c.name;
    EXPECT_EQ(editor->GetValueAt(0), 2) << c.name;
    // No link: an empty text, read back as no link.
    inspector.CommitValue(row, "0");
    EXPECT_EQ(item.GetParameterValue(item.IndexOfParameter(c.name)), "") << c.name;
    EXPECT_EQ(editor->GetValueAt(0), 0) << c.name;
  }
  // Texts that name no item read as no link.
  item.SetParameterValue(item.IndexOfParameter("ByCode"), "99");
  item.SetParameterValue(item.IndexOfParameter("ByGUID"), "{not a known GUID}");
  for (const char* name : {"ByCode", "ByGUID"})
    EXPECT_EQ(static_cast<TXSDvqLinkToSomeItemEditor*>(inspector.FindRow(name)->Editor)->GetValueAt(0), 0) << name;
  // An unknown class info: no item class, nothing linked.
  auto* unknown = static_cast<TXSDvqLinkToSomeItemEditor*>(inspector.FindRow("Unknown")->Editor);
  EXPECT_EQ(unknown->GetItemClass(), nullptr);
  EXPECT_EQ(unknown->GetValueAt(0), 0);
}

TEST_F(XsdLinks, ListsKeepTheirItemsAsAnXmlListAndStopAtTheFirstUnknown) {
  const std::string schema =
      "<xs:schema><xs:element name=\"S\"><xs:complexType><xs:all><xs:element name=\"G\"><xs:complexType><xs:all>" +
      LinkParam("GUIDs", "vqListByGUID", kInfoGUID) + LinkParam("Codes", "vqListByCode", kInfoGUID) +
      LinkParam("Idents", "vqListBySIFR", kInfoGUID) +
      "</xs:all></xs:complexType></xs:element></xs:all></xs:complexType></xs:element></xs:schema>";
  TSettingsItemXML item;
  item.SetArgs({schema, "", "lists"});
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(&item);
  TReferentCollection* restaurants = CollectionByRefNo(kRestaurantsRefNo);
  TReferentItem* first = restaurants->Find(1);
  TReferentItem* second = restaurants->Find(2);
  std::string caption;
  std::vector<TReferentItem*> offered;
  XsdItemListFormHook.Set(
      [&](const std::string& c, const std::vector<int32_t>& refNos, std::vector<TReferentItem*>& items, TUserDialogs&) {
        caption = c;
        EXPECT_EQ(refNos, std::vector<int32_t>{kRestaurantsRefNo});
        offered = items;
        items = {second, first};
        return true;
      });
  ScopeExit reset([] { XsdItemListFormHook.Reset(); });
  const struct {
    const char* name;
    const char* editor;
    const char* stored;
  } cases[] = {
      {"Idents", "TXSDvqListBySIFREditor", "<itemsLst><itemSIFR>2</itemSIFR><itemSIFR>1</itemSIFR></itemsLst>"},
      {"Codes", "TXSDvqListByCodeEditor", "<itemsLst><itemCode>20</itemCode><itemCode>10</itemCode></itemsLst>"},
  };
  for (const auto& c : cases) {
    TvqInspectorRow* row = inspector.FindRow(c.name);
    ASSERT_NE(row, nullptr);
    ASSERT_STREQ(row->Editor->EditorClassName(), c.editor);
    EXPECT_TRUE(row->Editor->GetAttribute(paDialog));
    EXPECT_FALSE(row->Editor->GetAttribute(paMultiSelect));
    inspector.ButtonClick(row, 0);
    EXPECT_EQ(caption, std::string("Extended property '") + c.name + "' types list");
    EXPECT_EQ(item.GetParameterValue(item.IndexOfParameter(c.name)), c.stored);
    row->ValueLoaded = false;
    inspector.LoadValue(row);
    EXPECT_EQ(row->Value, "[2 items]");
  }
  // The second entry names no item: only the first is kept.
  item.SetParameterValue(item.IndexOfParameter("GUIDs"), std::string("<itemsLst><itemGUID>") + kHilltopGUID +
                                                             "</itemGUID><itemGUID>{nobody}</itemGUID><itemGUID>" +
                                                             kHilltopGUID + "</itemGUID></itemsLst>");
  auto* guids = static_cast<TXSDvqListBySomePropEditor*>(inspector.FindRow("GUIDs")->Editor);
  EXPECT_EQ(guids->ReadItems(), std::vector<TReferentItem*>{second});
  inspector.ButtonClick(inspector.FindRow("GUIDs"), 0);
  EXPECT_EQ(offered, std::vector<TReferentItem*>{second});
  // Without the form nothing changes.
  XsdItemListFormHook.Reset();
  const std::string before = item.GetParameterValue(item.IndexOfParameter("Codes"));
  inspector.ButtonClick(inspector.FindRow("Codes"), 0);
  EXPECT_EQ(item.GetParameterValue(item.IndexOfParameter("Codes")), before);
}

}  // namespace
}  // namespace vq::test
