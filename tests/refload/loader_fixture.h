// The fixture of the loader tests: task 0 on a manual clock, the reference
// manager started as station STATION1 with the domain's number-to-name
// table, the log captured, and the loader's state, the SQL templates and the
// reference server's name put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/log_capture.h"
#include "core/system/errors.h"
#include "kernel/kernel_test_support.h"
#include "localdb/refsql/sqlrwqueries.h"
#include "refload/refloader.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "support/errorcode.h"

namespace vq::test {

class LoaderFixture : public KernelFixture {
 protected:
  LoaderFixture() : log_(std::make_shared<LogCapture>()) {
    ErrorKernel().SetLogFileInterface(0, log_);
    savedServer_ = RefServerName;
    ResetReferenceLoader();
    ResetSQLRWQueries();
    StartBaseReferenceManager(false, "STATION1");
    StationName = "STATION1";
  }
  ~LoaderFixture() override {
    ResetReferenceLoader();
    StopBaseReferenceManager();
    ResetSQLRWQueries();
    RefServerName = savedServer_;
  }

  std::shared_ptr<LogCapture> log_;
  std::string savedServer_;
};

}  // namespace vq::test
