#include "localdb/qdb/qdbblobs.h"

#include <gtest/gtest.h>

#include "core/system/errors.h"
#include "kernel/errorkernel.h"
#include "localdb/qdb/blobfile.h"
#include "localdb/qdb/qdb.h"
#include "qdbtest.h"
#include "rtl/scopeguard.h"

namespace vq::test {
namespace {

class QdbBlobValues : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("v.qdb");
    TODatabase db;
    db.SetFileName(path_);
    db.SetPassword("pw");
    db.AddTable("T", 1, 1024);
    db.AddField(0, "KEY", qftLongint, 4);
    db.AddField(0, "PIC", qftBlob, 8);
    db.AddField(0, "BLEN_PIC", qftLongint, 4);
    db.AddField(0, "DOC", qftBlob, 8);
    db.AddField(0, "BLST_TEXT", qftLongint, 4);
    db.AddField(0, "blst_lower", qftLongint, 4);
    ASSERT_EQ(db.Create(), qdbOk);
    file_.SetAlias("blobs");
    file_.SetFileName(path_);
    file_.SetPassword("pw");
    table_ = OpenQdbTable("blobs", "T", true);
  }
  void TearDown() override {
    table_.reset();
    CloseBlobStores();
  }
  TTempFolder dir_{"qdb"};
  std::string path_;
  TQdbFile file_;
  std::unique_ptr<TQdbTable> table_;
};

TEST_F(QdbBlobValues, FieldKindsByName) {
  EXPECT_TRUE(IsBlstField(table_->FieldByName("BLST_TEXT")));
  EXPECT_FALSE(IsBlstField(table_->FieldByName("blst_lower"))) << "the prefix is case-sensitive";
  EXPECT_EQ(BlenCompanion(table_->FieldByName("PIC")), &table_->FieldByName("BLEN_PIC"));
  EXPECT_EQ(BlenCompanion(table_->FieldByName("DOC")), nullptr);
}

TEST_F(QdbBlobValues, BlenCompanionHoldsTheUsedLength) {
  table_->Append();
  table_->Fields(0).SetAsInteger(1);
  const std::string value(700, 'v');
  String2Blob(table_->FieldByName("PIC"), value);
  String2Blob(table_->FieldByName("DOC"), "plain");
  table_->Post();
  EXPECT_EQ(table_->FieldByName("PIC").BlobSize(), 1024u) << "700 bytes take the smallest of 512, 1,024, ...";
  EXPECT_EQ(table_->FieldByName("BLEN_PIC").AsInteger(), 700);
  EXPECT_EQ(Blob2String(table_->FieldByName("PIC")), value);
  EXPECT_EQ(Blob2String(table_->FieldByName("DOC")), "plain");
}

TEST_F(QdbBlobValues, BlstFieldsKeepTheirValueInTheBlobFile) {
  table_->Append();
  table_->Fields(0).SetAsInteger(1);
  table_->Post();
  EXPECT_EQ(Blob2String(table_->FieldByName("BLST_TEXT")), "") << "a BLST field holding 0 is empty";
  table_->Edit();
  String2Blob(table_->FieldByName("BLST_TEXT"), std::string(5000, 'x'));
  table_->Post();
  const std::int32_t block = table_->FieldByName("BLST_TEXT").AsInteger();
  EXPECT_GT(block, 0) << "the field names the new blob";
  EXPECT_EQ(Blob2String(table_->FieldByName("BLST_TEXT")), std::string(5000, 'x'));
  table_->Edit();
  String2Blob(table_->FieldByName("BLST_TEXT"), "short");
  table_->Post();
  EXPECT_EQ(table_->FieldByName("BLST_TEXT").AsInteger(), block) << "rewritten in the same blob";
  EXPECT_EQ(Blob2String(table_->FieldByName("BLST_TEXT")), "short");
  // A blob that is gone from the file: the read fails rather than giving part of a value.
  GetBlobStoreFunc(table_->FieldByName("BLST_TEXT")).BlobDelete(static_cast<std::uint32_t>(block));
  try {
    Blob2String(table_->FieldByName("BLST_TEXT"));
    FAIL() << "read a deleted blob";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 4128);
  }
}

TEST_F(QdbBlobValues, TheCopiersFormLogsItsStepsAndMayLeaveTheFlush) {
  std::vector<std::string> steps;
  SetErrorReportHook([&](const TNewErrorInfo& rec, bool&) {
    if (rec.Code == 22) steps.push_back(rec.FullMessage.empty() ? rec.MessageFormat : rec.FullMessage);
  });
  ScopeExit unhook([] { SetErrorReportHook(nullptr); });
  table_->Append();
  table_->Fields(0).SetAsInteger(1);
  String2Blob(table_->FieldByName("BLST_TEXT"), "copied", false, true);
  table_->Post();
  EXPECT_EQ(steps, (std::vector<std::string>{"String2Blob:before GetBlobStoreFunc(field).BlobCreate(false)",
                                             "String2Blob:before SetEOF", "String2Blob:Blob writed"}));
  steps.clear();
  table_->Edit();
  String2Blob(table_->FieldByName("BLST_TEXT"), "again", true, true);
  table_->Post();
  EXPECT_EQ(steps, (std::vector<std::string>{"String2Blob:before SetEOF",
                                             "String2Blob:before GetBlobStoreFunc(field).Flush"}));
  EXPECT_EQ(Blob2String(table_->FieldByName("BLST_TEXT")), "again");
}

}  // namespace
}  // namespace vq::test
