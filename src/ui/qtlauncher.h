// The programs the manager starts (the video viewer, the cube viewer), started
// through Qt: detached, so they outlive the manager, and without a shell.
#pragma once

#include "kernel/programcontext.h"

namespace vq {

class TQtProgramLauncher final : public TProgramLauncher {
 public:
  bool StartDetached(const std::string& program, const std::vector<std::string>& args) override;
};

}  // namespace vq
