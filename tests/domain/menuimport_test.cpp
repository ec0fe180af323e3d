// The menu import asks the reference server through the remote-call layer;
// a loopback station answers it.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "core/data/memstream.h"
#include "core/system/rpc.h"
#include "core/system/varray.h"
#include "core/values/varrecut.h"
#include "domain/menu/menuitems.h"
#include "domain_fixture.h"
#include "kernel/net_support.h"
#include "kernel/taskkernel.h"
#include "refs/sync/refremote.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

class MenuImportTest : public DomainFixture {
 protected:
  MenuImportTest() : server_(Station("S")), client_(Station("A")) {
    server_.SetCallHandler([this](const std::string& function, const TNetBytes& argBytes) {
      tFixedMemStream in(const_cast<std::uint8_t*>(argBytes.data()), static_cast<std::int64_t>(argBytes.size()));
      std::vector<std::unique_ptr<TObject>> objects;
      TArrayOfConst args = ReadVarArray(in, objects, nullptr);
      {
        std::lock_guard lock(m_);
        function_ = function;
        ident_ = args.size() > 0 ? int32_t(VarRecInt64Value(args[0])) : -1;
        text_ = args.size() > 1 ? VarRecToStr(args[1]) : "";
        if (fail_) {
          TNetErrorInfo info;
          info.Code = 4321;
          info.Message = "import refused";
          info.Stack = {4321};
          throw ENetRemoteError("S", info);
        }
      }
      TBytesStream out;
      const TArrayOfConst results{TVarRec(true)};
      WriteVarArray(out, results);
      return TNetBytes(out.Bytes().begin(), out.Bytes().begin() + out.Size());
    });
    server_.Start();
    client_.SetServerAddress("S", Address(server_));
    client_.Start();
    SetNetKernel(&client_);
    savedServer_ = RefServerName;
    RefServerName = "S";
  }
  ~MenuImportTest() override {
    RefServerName = savedServer_;
    SetNetKernel(nullptr);
    TBatonRelease release;
    client_.Stop();
    server_.Stop();
  }
  TNetKernel server_, client_;
  std::mutex m_;
  std::string function_, text_, savedServer_;
  int32_t ident_ = 0;
  bool fail_ = false;
  TTempFolder folder_;
};

TEST_F(MenuImportTest, TheFileGoesToTheServerWithTheTargetIdent) {
  const std::string file = folder_.File("menu.txt");
  std::ofstream(file, std::ios::binary) << "Soup;1.50\r\nTea;0.80\r\n";
  TTestNamedCollection* cats = NewCollection(kCategListRefNo, "CATEGLIST");
  TTestNamed* target = cats->Add(7, "Drinks", 7, rsActive);
  RefImportMenuFromFile(file, target);
  {
    std::lock_guard lock(m_);
    EXPECT_EQ(function_, "RefImportMenuFromFile");
    EXPECT_EQ(ident_, 7);
    EXPECT_EQ(text_, "Soup;1.50\r\nTea;0.80\r\n");
    function_.clear();
  }
  RefImportMenuFromFile(file, nullptr);
  {
    std::lock_guard lock(m_);
    EXPECT_EQ(function_, "") << "no target: no call";
    fail_ = true;
  }
  EXPECT_THROW(RefImportMenuFromFile(file, target), EReferentException);
}

}  // namespace
}  // namespace vq::test
