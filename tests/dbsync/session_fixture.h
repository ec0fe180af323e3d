// The base of the tests that run a station's DB-sync session over the SQLite
// driver: each test ends the session and leaves the local data, the local
// alias and the reference loader as the next test expects to find them.
#pragma once

#include "localdb/base/localdatas.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/dbsyncboot.h"
#include "refload/refloader.h"
#include "support/localdb_fixture.h"

namespace vq::test {

class DBSyncStationTest : public LocalDbTest {
 protected:
  static const TVQDBIntf& Drv() { return TvqdbSQLiteCMN::Class(); }
  void TearDown() override {
    StopDBSyncSession();
    CloseLocalDatas();
    TRefsBaseIntf::Reset();
    Drv().CloseDBAlias(TRefsBaseIntf::GetAlias());
    RefLoader().SourceMode = 1;
    LocalDbTest::TearDown();
  }
};

}  // namespace vq::test
