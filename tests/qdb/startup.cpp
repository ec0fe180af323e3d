#include "localdb/qdb/scrambler.h"
#include "support/test_main.h"

namespace vq::test {

void StartTestProgram() { SetUseNullScrambler(false); }

}  // namespace vq::test
