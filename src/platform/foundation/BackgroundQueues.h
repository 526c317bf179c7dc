#pragma once
// The end of the program's background queues (the serial and concurrent queues of Dispatch.h).

namespace fnd {

// At the program's end, before the application object and the statics go: every serial and
// concurrent queue drops what is queued (a queue that writes what a person keeps, made with
// AtProgramEnd::Finish, runs it instead), finishes the task it is running (the main thread, when
// it calls this, runs main-queue tasks meanwhile, so a task waiting on it ends) and its threads end.
// Afterwards tasks given to a queue are dropped (a sync runs on its caller), and queues made later
// start stopped. Without it, a picture decode still running on a queue's thread would meet the
// toolkit's image readers and thread pool half torn down.
void stopBackgroundQueues();

}  // namespace fnd
