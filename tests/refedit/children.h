// Child processes of the tests: vq7refserv over a copy of the demo data
// folder and vq7-teststation peers, driven line by line over pipes.
#pragma once

#include <string>
#include <vector>

#include "support/childprocess.h"

namespace vq::test {

// Lines of a station that loads every collection may take half a minute.
class TChild : public TChildProcess {
 public:
  TChild(const std::string& program, const std::vector<std::string>& arguments)
      : TChildProcess(program, arguments, 30000) {}
};

}  // namespace vq::test
