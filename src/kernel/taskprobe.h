// A look into the task kernel's scheduling for tests: which waits have ended
// while their tasks have not yet run again.
#pragma once

namespace vq {

// How many tasks are queued for the baton: a test holding it sees another
// task's wait end before that task runs again.
int TasksWaitingForBaton();

}  // namespace vq
