// Worker tasks that run jobs holding the baton: the network kernel's default
// call runner and the core library's trusted-task calls. A job gets an idle
// worker or a new one at once, so a job that waits in the kernel never delays
// the next one; a few idle workers stay for later jobs, the others end. Safe
// for concurrent use from tasks and OS threads.
#pragma once

#include <functional>
#include <string_view>

namespace vq {

// Runs job in a worker task whose comment is name while the job runs. A job
// that ends by TTaskTerminate ends its worker; any other exception is logged.
// Jobs still queued when the task kernel shuts down are destroyed unrun.
// Raises ETaskKernelError (and drops job) when no worker can be started.
void RunInPoolTask(std::function<void()> job, std::string_view name = "Pool worker");

// Worker tasks alive or starting.
int PoolTaskCount();

}  // namespace vq
