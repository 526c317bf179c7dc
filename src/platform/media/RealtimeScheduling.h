#pragma once
// Real-time scheduling for a sound device's own thread (the one that receives the microphone and
// writes the speaker): at normal priority a busy machine can hold it for milliseconds, longer
// than the speaker's margin, and every such wait is a gap heard. Asked where the system grants
// it (a privileged process, or a raised RLIMIT_RTPRIO); where it does not, the thread runs on as
// it was, and the refusal is logged once per process. Nothing fails for it.

namespace media {

class RealtimeScheduling {
public:
    // SCHED_FIFO priority: modest, below the sound server's own I/O threads (PulseAudio's default
    // is 5), so the device's thread never holds off the server it waits on.
    static constexpr int kPriority = 4;

    // Puts the calling thread on SCHED_FIFO at kPriority; true when granted. A thread that is
    // already real-time keeps its own setting. One system call and, once per process, one log
    // line on refusal.
    static bool requestForThisThread();
};

}  // namespace media
