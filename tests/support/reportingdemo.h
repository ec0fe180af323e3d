// The demo chain with its reporting database: a private PostgreSQL cluster
// per suite that vq7refserv --init-reporting fills with the demo's sales
// history, its cubes' views and its kept bills (under CTest a copy of the one
// the run's setup test filled), and a login to a server that names the
// cluster as its reporting database.
#pragma once

#include <gtest/gtest.h>

#include "support/childprocess.h"
#include "support/demologin.h"
#include "support/pgcluster.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {

template <class Base>
class ReportingDemoSuite : public Base {
 protected:
  static void SetUpTestSuite() {
    // A copy of the one the run's setup test loaded from the same program and
    // day (makedemo.sh), else a cluster of its own to load.
    if (const std::string loaded = ReportingOfRun(VQ7REFSERV_PATH); !loaded.empty()) {
      cluster_ = new PgCluster(loaded + "/data");
      initStatus_ = 0;
      return;
    }
    cluster_ = new PgCluster;
    TChildProcess init(VQ7REFSERV_PATH, {"--init-reporting", cluster_->ConnectionString()}, 120000);
    initStatus_ = init.Wait();
  }
  static void TearDownTestSuite() {
    delete cluster_;
    cluster_ = nullptr;
  }

  // Starts the server of chain with the cluster as its reporting database.
  static void StartChain(TDemoLogin& chain) {
    ASSERT_EQ(initStatus_, 0) << "vq7refserv --init-reporting";
    chain.ServerSettings = {{"RefServer", "SQLServerLink", cluster_->ConnectionString()}};
    ASSERT_NO_FATAL_FAILURE(chain.Start(VQ7REFSERV_PATH));
  }

  static inline PgCluster* cluster_ = nullptr;
  static inline int initStatus_ = -1;
};

}  // namespace vq::test
