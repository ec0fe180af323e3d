// The wake-up hook for a task 0 that blocks outside the kernel (the GUI
// loop): told whenever a signal is queued for task 0. Kept apart from
// taskkernel.h so that only the GUI bridge depends on it.
#pragma once

#include <functional>

namespace vq {

// Called (from any thread, outside the kernel's lock) whenever a signal is
// queued for task 0; an empty function removes it.
void SetTask0SignalNotify(std::function<void()> notify);

}  // namespace vq
