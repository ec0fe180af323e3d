// A round trip of reference collections through a new local database: the
// domain tests' check that what a station stores comes back as it was.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "localdb/refsql/itemsaveloadsql.h"
#include "localdb/refsql/schemagen.h"
#include "localdb/sqlite/sqlitedrv.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refs/items/refcollection.h"
#include "rtl/scopeguard.h"

namespace vq::test {

// Saves every item of the collections into a new database file under alias
// (tables numbered from firstGenerator), empties the collections and loads
// them back in the given order. Fails the test when one does not load.
inline void RoundTripThroughDatabase(const std::vector<TReferentCollection*>& collections, const std::string& file,
                                     const std::string& alias, int32_t firstGenerator) {
  RegisterSQLiteKinds();
  const TVQDBIntf& driver = TvqdbSQLiteCMN::Class();
  driver.createVQDataBase(file, "");
  driver.OpenDBAlias(file, "", alias);
  ScopeExit close([&] { driver.CloseDBAlias(alias); });
  std::vector<TSchemaTable> tables;
  int32_t generator = firstGenerator;
  for (TReferentCollection* c : collections) {
    TSchemaTable t;
    t.TableName = c->GetTableName();
    t.ItemClass = c->GetItemClass();
    t.RefNo = c->GetRefID();
    t.Generator = ++generator;
    tables.push_back(t);
  }
  CreateSchema(driver, alias, tables, "vq7.abs", 806050010);
  IPtr<IItemSaveLoadIntf> intf(new TItemSaveLoadIntf(&driver, true, nullptr, alias));
  for (TReferentCollection* c : collections)
    for (int32_t i = 0; i < c->GetCount(); ++i) intf->saveItem(c->Item(i));
  for (TReferentCollection* c : collections) c->FreeAll();
  for (TReferentCollection* c : collections) ASSERT_TRUE(intf->loadCollection(c, nullptr)) << c->GetNameText();
}

}  // namespace vq::test
