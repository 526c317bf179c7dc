/*
 * Raises the calling thread to SCHED_FIFO with the pthread calls, and leaves its scheduling as it
 * was when it is already real-time or the system refuses.
 */
#include "RealtimeScheduling.h"

#include "SystemLog.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstring>

namespace media {

bool RealtimeScheduling::requestForThisThread() {
    int policy = SCHED_OTHER;
    sched_param current{};
    if (pthread_getschedparam(pthread_self(), &policy, &current) == 0 && (policy == SCHED_FIFO || policy == SCHED_RR))
        return true;
    sched_param param{};
    param.sched_priority = kPriority;
    // The pthread calls return the error number rather than set errno, so err goes to strerror.
    const int err = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    if (err == 0) return true;
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
        fnd::systemLogf("sound device thread: real-time scheduling not granted (%s); running at normal priority",
                        std::strerror(err));
    return false;
}

}  // namespace media
