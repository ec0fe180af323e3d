// The check-item and check-item-list interfaces over a bound check.
#include "check/checkintf.h"

#include <gtest/gtest.h>

#include "check/cashmid.h"
#include "check/checkcontext.h"
#include "check/checkfactory.h"
#include "check/dishes.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/unigen.h"
#include "check/visits.h"
#include "pricedmenu_fixture.h"
#include "refs/items/referent.h"

namespace vq::test {
namespace {

using CheckInterfaces = PricedMenu;

TEST_F(CheckInterfaces, ItemsAndListsAnswerThroughTheirInterfaces) {
  sessions->Visit = 7;
  sessions->OrderIdent = 512;
  session->SetUNI(1);
  TDish* soup = AddDish(100, 2000);
  soup->SetUNI(10);
  auto* salt = new TModiItem;
  salt->SetUNI(11);
  salt->Sifr = 500;
  soup->GetModifiers()->Add(salt);
  TDish* lost = AddDish(999, 1000);  // a menu item that does not exist
  lost->SetUNI(12);
  sessions->SessionLoaded(sessions);  // bound as a loaded check is

  ICheckItem* item = CheckItemIntf(soup);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item, CheckItemIntf(soup)) << "one companion per item";
  EXPECT_EQ(item->GetInstance(), soup);
  EXPECT_EQ(item->GetUNI(), 10);
  EXPECT_EQ(item->GetRefColNum(), soup->GetRefColNum());
  EXPECT_EQ(item->CanEdit(), soup->CanEdit());
  EXPECT_EQ(item->GetSession(), CheckItemIntf(session));
  EXPECT_EQ(item->GetRefItem(), static_cast<IReferentItem*>(soup->GetRefItem()));
  EXPECT_EQ(item->GetMainParentIdent(), 0) << "the menu here has no groups";
  EXPECT_EQ(item->GetValue("SrcQuantity", -1), 2000);
  EXPECT_EQ(item->GetValue("NoSuchProperty", -1), -1);

  ICheckItemList* modifiers = item->GetList("Modifiers");
  ASSERT_NE(modifiers, nullptr);
  EXPECT_EQ(modifiers->GetInstance(), soup->GetModifiers());
  EXPECT_EQ(modifiers->GetCount(), 1);
  EXPECT_EQ(modifiers->GetItem(0)->GetInstance(), salt);
  EXPECT_EQ(modifiers->GetItem(1), nullptr);
  EXPECT_EQ(modifiers->GetItem(-1), nullptr);
  for (const char* name : {"Sifr", "NoSuchProperty", ""}) EXPECT_EQ(item->GetList(name), nullptr) << name;
  EXPECT_EQ(item->GetList(nullptr), nullptr);

  // The root: finds the check's lines by UNI, keyed by visit and order.
  ICheckItemList* root = item->GetRootList();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetInstance(), sessions);
  EXPECT_EQ(root->FindByUNI(12), CheckItemIntf(lost));
  EXPECT_EQ(root->FindByUNI(99), nullptr);
  int64_t key = -1;
  root->GetRootKey(key);
  EXPECT_EQ(key, (int64_t(7) << 32) | 512);
  ICheckItemList* lines = CheckItemListIntf(session->GetLines());
  EXPECT_EQ(lines->IndexOfUNI(12), 1);
  EXPECT_EQ(lines->IndexOfUNI(11), -1) << "only the list's own items";
  EXPECT_EQ(lines->IndexOfRefItem(soup->GetRefItem()), 0);
  EXPECT_EQ(lines->IndexOfRefItem(nullptr), -1);
  TDishSubItemList unbound;
  unbound.GetIntf()->GetRootKey(key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(CheckItemIntf(nullptr), nullptr);

  // An order answers its own sessions; the interfaces answer their GUIDs only.
  EXPECT_EQ(CheckItemIntf(&order)->GetRootList(), root);
  void* found = nullptr;
  EXPECT_EQ(item->QueryInterface(ICheckItem::IID, &found), S_OK);
  EXPECT_EQ(found, static_cast<void*>(item));
  EXPECT_EQ(item->QueryInterface(ICheckItemList::IID, &found), E_NOINTERFACE);
  EXPECT_EQ(root->QueryInterface(ICheckItemList::IID, &found), S_OK);
  EXPECT_EQ(item->_AddRef(), -1) << "not counted: the item owns it";
}

TEST(CheckInterfaceIds, TheInterfacesKeepTheirIdentifiers) {
  const std::pair<TGUID, const char*> ids[] = {
      {ICheckItem::IID, "{5311878B-4A06-46D6-8BA8-61ECFE84007F}"},
      {ICheckItemList::IID, "{ED37F864-E9C6-4B24-BF94-8226C1BFDE78}"},
      {ICheckCurrLine::IID, "{A387F04F-228B-471F-8D1A-70C626EC1004}"},
      {IPayBinding::IID, "{408F110C-C61D-4202-9F54-D2FAE2AD08E1}"},
      {IPrintCheck::IID, "{1BC1EE02-3FCA-42B7-AB60-2C9D6341A73D}"},
      {ICheckItemFactory::IID, "{99FF4BFB-894E-4180-AF38-551C9A5DE431}"},
      {ICashStationState::IID, "{7FDE8550-1226-47AC-8FCF-06CD643C0EA7}"},
      {IOrderProps::IID, "{529F1C8A-9516-4F5B-B5E1-5604960526C9}"},
      {IVisitProps::IID, "{127C3279-6F64-49D5-9A9F-027BD341F2CC}"},
      {IVisitOrderProps::IID, "{8F614E6A-FECF-45CA-98FF-AAD4ED91CFAE}"},
      {IVisit::IID, "{EDE82825-6393-443A-B4D6-9C2A7C680544}"},
      {IUNIGenerator::IID, "{63915FB5-208D-4E4F-A761-B00F2BC1FA2B}"},
  };
  for (const auto& [id, text] : ids) EXPECT_EQ(GUIDToString(id), text);
}

}  // namespace
}  // namespace vq::test
