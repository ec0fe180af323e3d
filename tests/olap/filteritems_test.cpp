// Report filter items: their stored form and its failures, linking to the
// structure's dimensions, copying values by field name, the printed filter
// text, and the per-report history file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "olap/cube/cubemodel.h"
#include "olap/filters/filteritems.h"
#include "rtl/datetime.h"
#include "rtl/stringlist.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

template <class T>
T* AddItem(TFilterItems& items, const std::string& field) {
  auto* item = static_cast<T*>(items.Add(std::make_unique<T>()));
  item->FFieldName = field;
  return item;
}

// Dish (a dictionary), sale date, quantity, a free value and a flag.
void FillSalesFilters(TFilterItems& items) {
  AddItem<TOLAPDictFilterItem>(items, "DISH")->GetSelectedItems()->Add("Chef's 100%");
  auto* date = AddItem<TDateFilterItem>(items, "SALEDATE");
  date->FStartDate = EncodeDate(2026, 10, 1);
  date->FEndDate = EncodeDate(2026, 10, 31);
  date->FStartParameter = "VQStart";
  auto* qnt = AddItem<TRangeIntFilterItem>(items, "QNT");
  qnt->FStartValue = 2;
  qnt->FEndValue = 9;
  AddItem<TMiscSQLFilterItem>(items, "WAITER")->FValue = "Anna,Ben";
  AddItem<TCheckBoxFilterItem>(items, "VOID");
}

TEST(FilterItems, TheStoredFormRoundTripsAndLinksDimensions) {
  TFilterItems items;
  FillSalesFilters(items);
  const std::string text = items.SaveToString();
  EXPECT_EQ(text.rfind("object TCompCont\r\n  Obj = <\r\n    item\r\n      ItemClass = 'TOLAPDictFilterItem'\r\n", 0),
            0u)
      << text;
  EXPECT_NE(text.find("      Item.FieldName = 'SALEDATE'\r\n      Item.StartDate = 46296d\r\n"), std::string::npos)
      << text;

  tdCubeStruct structure;
  auto* dish = static_cast<tdCubeDim*>(structure.Dims()->Add());
  dish->PutFieldName("dish");
  dish->PutCaption("Dish");
  TFilterItems back;
  back.LoadFromString(text, &structure);
  ASSERT_EQ(back.Count(), 5);
  EXPECT_EQ(back.SaveToString(), text);
  EXPECT_EQ(back.FilterItem(0)->Dim, dish) << "linked by field name, any case";
  EXPECT_EQ(back.FilterItem(1)->Dim, nullptr);
  EXPECT_EQ(static_cast<TOLAPDictFilterItem*>(back.FilterItem(0))->GetSelectedItems()->Strings(0), "Chef's 100%");
  EXPECT_EQ(static_cast<TDateFilterItem*>(back.FilterItem(1))->FStartParameter, "VQStart");

  back.LoadFromString("", &structure);
  EXPECT_EQ(back.Count(), 0) << "loading empties first";
}

TEST(FilterItems, StoredFormsThatCannotBeRead) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"object TCompCont\r\n  Obj = <\r\n    item\r\n      ItemClass = 'TNoSuchFilterItem'\r\n    end>\r\nend\r\n",
       "TFilterItems.LoadFromStream: unknown filter item type"},
      {"object TCompCont\r\n  Obj = <\r\n    item\r\n      ItemClass = 'TCompCont'\r\n    end>\r\nend\r\n",
       "TFilterItems.LoadFromStream: unknown filter item type"},
      {"object TCompCont\r\n  Obj = <\r\n    item\r\n    end>\r\nend\r\n",
       "TFilterItems.LoadFromStream: unknown filter item type"},
  };
  for (const auto& c : cases) {
    TFilterItems items;
    try {
      items.LoadFromString(c.text);
      ADD_FAILURE() << c.text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.error) << c.text;
    }
  }
  TFilterCont cont;
  try {
    cont.SetItemClass("TStringList");
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TFilterCont.SetItemClass: can not find filter item type");
  }
  EXPECT_EQ(cont.GetItem(), nullptr);
}

TEST(FilterItems, AssignCopiesByFieldNameWithinTheShorterList) {
  TFilterItems mine;
  AddItem<TMiscSQLFilterItem>(mine, "A");
  AddItem<TMiscSQLFilterItem>(mine, "B");
  AddItem<TRangeIntFilterItem>(mine, "C");
  AddItem<TMiscSQLFilterItem>(mine, "D");

  TFilterItems stored;
  AddItem<TMiscSQLFilterItem>(stored, "b")->FValue = "from b";
  AddItem<TMiscFilterItem>(stored, "A")->FValue = "another kind";
  AddItem<TMiscSQLFilterItem>(stored, "D")->FValue = "from D";
  mine.Assign(&stored);
  auto value = [&](int i) {
    auto* item = ObjectAs<TMiscSQLFilterItem>(mine.FilterItem(i));
    return item ? item->FValue : std::string();
  };
  EXPECT_EQ(value(0), "") << "same field, other class";
  EXPECT_EQ(value(1), "from b");
  EXPECT_EQ(value(2) + value(3), "from D") << "matched by name, not by place";

  TFilterItems shorter;
  AddItem<TMiscSQLFilterItem>(shorter, "A")->FValue = "a";
  AddItem<TMiscSQLFilterItem>(shorter, "B")->FValue = "b";
  TFilterItems longer;
  AddItem<TMiscSQLFilterItem>(longer, "B")->FValue = "B1";
  AddItem<TMiscSQLFilterItem>(longer, "C")->FValue = "C1";
  AddItem<TMiscSQLFilterItem>(longer, "A")->FValue = "A1";
  shorter.Assign(&longer);
  EXPECT_EQ(static_cast<TMiscSQLFilterItem*>(shorter.FilterItem(0))->FValue, "a")
      << "the third source item lies beyond the shorter list";
  EXPECT_EQ(static_cast<TMiscSQLFilterItem*>(shorter.FilterItem(1))->FValue, "B1");
}

TEST(FilterItems, TheFilterTextSkipsEmptyDescriptions) {
  TFilterItems items;
  FillSalesFilters(items);
  tdCubeStruct structure;
  auto* qnt = static_cast<tdCubeDim*>(structure.Dims()->Add());
  qnt->PutFieldName("QNT");
  qnt->PutCaption("Quantity");
  items.FilterItem(2)->Dim = qnt;
  EXPECT_EQ(items.GetFilterText(), "DISH: Chef's 100%\r\nSALEDATE: " + DateToStr(EncodeDate(2026, 10, 1)) + " - " +
                                       DateToStr(EncodeDate(2026, 10, 31)) + "\r\nQuantity: 2 - 9\r\nWAITER: Anna,Ben")
      << "an unchecked box adds nothing";
  static_cast<TCheckBoxFilterItem*>(items.FilterItem(4))->FChecked = true;
  EXPECT_TRUE(items.GetFilterText().ends_with("\r\nVOID"));
  items.ClearAll();
  EXPECT_EQ(items.GetFilterText(),
            "DISH: \r\nSALEDATE: " + DateToStr(Date()) + " - " + DateToStr(Date()) + "\r\nQuantity: 0 - 0\r\nWAITER: ");
}

TEST(FilterItems, TheHistoryFileKeepsEachReportsFilters) {
  TTempFolder temp("vqfilters");
  const std::string file = temp.File("filters.dat");
  TFilterItems items;
  FillSalesFilters(items);
  {
    TFilterHistory history;
    history.HistoryStreamFor("Daily sales") = items.SaveToString();
    history.HistoryStreamFor("Waiters") = "x";
    EXPECT_EQ(&history.HistoryStreamFor("DAILY SALES"), &history.HistoryStreamFor("Daily sales"));
    EXPECT_EQ(history.Count(), 2);
    history.WriteToFile(file);
  }
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes.substr(0, 15), std::string("\xFF\x0A\x00TCOMPCONT\x00\x30\x10", 15));
  EXPECT_NE(bytes.find(std::string("\x04"
                                   "Data\x0A\x05\x00\x00\x00\x01\x00\x00\x00x",
                                   15)),
            std::string::npos)
      << "Data: a binary value of a 32-bit length and the bytes";

  TFilterHistory history;
  history.ReadFromFile(file);
  EXPECT_EQ(history.HistoryStreamFor("daily sales"), items.SaveToString());
  EXPECT_EQ(history.HistoryStreamFor("Waiters"), "x");
  EXPECT_EQ(history.HistoryStreamFor("Renamed report"), "") << "a new name starts without history";

  for (const std::string& damaged : {bytes.substr(0, bytes.size() / 2), std::string("not a resource")}) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
    history.ReadFromFile(file);
    EXPECT_EQ(history.Count(), 0);
  }
  history.HistoryStreamFor("x");
  history.ReadFromFile(temp.File("missing.dat"));
  EXPECT_EQ(history.Count(), 0);
}

TEST(FilterItems, TheHistoryFileKeepsItsUserName) {
  TTempFolder temp("vqfilters");
  const std::string file = temp.File("filters.dat");
  const auto bytesOf = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  {
    TFilterHistory history;
    history.FUserName = "night manager";
    history.HistoryStreamFor("Daily sales") = "x";
    history.WriteToFile(file);
  }
  EXPECT_NE(bytesOf().find("\x0CObj.UserName"), std::string::npos) << "a property path through the container's Obj";
  TFilterHistory history;
  history.ReadFromFile(file);
  EXPECT_EQ(history.FUserName, "night manager");
  EXPECT_EQ(history.HistoryStreamFor("Daily sales"), "x");

  // A file of a history without a name, as files were written before the
  // name was kept: its items load and the name read before does not stay.
  {
    TFilterHistory unnamed;
    unnamed.HistoryStreamFor("Waiters") = "y";
    unnamed.WriteToFile(file);
  }
  EXPECT_EQ(bytesOf().find("UserName"), std::string::npos);
  history.ReadFromFile(file);
  EXPECT_EQ(history.FUserName, "");
  EXPECT_EQ(history.Count(), 1);
  EXPECT_EQ(history.HistoryStreamFor("Waiters"), "y");
}

}  // namespace
}  // namespace vq::test
