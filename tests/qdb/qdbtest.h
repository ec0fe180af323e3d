// Helpers of the QDB tests: a database with a small keyed table, record
// access in a few calls, and byte patches of a file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "localdb/qdb/qdbformat.h"
#include "localdb/qdb/qdblow.h"
#include "localdb/qdb/scrambler.h"
#include "support/tempfolder.h"

namespace vq::test {

// Table "ITEMS": KEY (32-bit, the key), VAL (32-bit), NAME (string 20),
// CHECK (32-bit, KEY * 31 + VAL, so a half-written record shows), PIC (blob).
inline void DefineItems(TODatabase& db, int pageSize = 512, const std::string& name = "ITEMS") {
  ASSERT_EQ(db.AddTable(name, 1, pageSize), qdbOk);
  const int t = db.FindTable(name);
  ASSERT_EQ(db.AddField(t, "KEY", qftLongint, 4), qdbOk);
  ASSERT_EQ(db.AddField(t, "VAL", qftLongint, 4), qdbOk);
  ASSERT_EQ(db.AddField(t, "NAME", qftString, 20), qdbOk);
  ASSERT_EQ(db.AddField(t, "CHECK", qftLongint, 4), qdbOk);
  ASSERT_EQ(db.AddField(t, "PIC", qftBlob, 8), qdbOk);
}

inline void CreateItems(const std::string& file, const std::string& password = "pw", int pageSize = 512,
                        int tables = 1) {
  TODatabase db;
  ASSERT_EQ(db.SetFileName(file), qdbOk);
  ASSERT_EQ(db.SetPassword(password), qdbOk);
  for (int i = 0; i < tables; ++i) DefineItems(db, pageSize, i == 0 ? "ITEMS" : "ITEMS" + std::to_string(i));
  ASSERT_EQ(db.Create(), qdbOk);
}

inline int OpenDb(TODatabase& db, const std::string& file, const std::string& password = "pw",
                  std::uint16_t mode = qomShare) {
  db.SetFileName(file);
  db.SetPassword(password);
  db.SetMode(mode);
  return db.Open();
}

inline std::int32_t CheckOf(std::int32_t key, std::int32_t val) { return key * 31 + val; }

// Inserts one record (single insert); returns the engine code.
inline int InsertItem(TOTable& t, std::int32_t key, std::int32_t val, const std::string& name = "") {
  int rc = t.BeginInsert(false);
  if (rc) return rc;
  t.SetFieldInteger(0, key);
  t.SetFieldInteger(1, val);
  t.SetFieldString(2, name);
  t.SetFieldInteger(3, CheckOf(key, val));
  int pos;
  return t.Post(pos);
}

inline std::int32_t IntAt(TOTable& t, int field, int record) {
  std::int32_t v = -999999;
  EXPECT_EQ(t.FieldInteger(field, record, v), qdbOk) << "field " << field << " record " << record;
  return v;
}

inline std::vector<std::int32_t> Keys(TOTable& t) {
  int n = 0;
  EXPECT_EQ(t.RecordCount(n), qdbOk);
  std::vector<std::int32_t> keys;
  for (int r = 0; r < n; ++r) keys.push_back(IntAt(t, 0, r));
  return keys;
}

inline std::vector<std::uint8_t> ReadFileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The history events of a table head, oldest first.
inline std::vector<int> History(const TOTable& t) {
  using namespace qdbformat;
  const std::uint8_t* h = t.Head();
  std::vector<int> events;
  const int n = h[hHistCount];
  for (int i = n - 1; i >= 0; --i) {
    const int at = (h[hHistNewest] + kHistorySize - i) % kHistorySize;
    events.push_back(Get16(h + hHistory + 20 * at));
  }
  return events;
}

}  // namespace vq::test
