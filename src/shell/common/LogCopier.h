#pragma once
// Shows the log file on the terminal the app was started from, as the file grows. The app writes
// its output into the file itself, so neither a terminal that stops reading (Ctrl-S, a stalled
// remote terminal) nor a copier that is gone ever holds up or breaks a write of the app: the file
// gets every line, and the terminal, a courtesy, shows them as fast as it reads.
//
// The copier is a process of its own rather than a thread, so it still shows what the app wrote
// as it ended (a crash report, the sanitizers' exit report). It is no child of the app (an
// intermediate process starts it and ends at once), so the app has no process of it to collect.
// Each log file gets a copier of its own; one shows its file only once the copier before has
// shown all of its own, so the terminal keeps the order of the lines.

class LogCopier {
public:
    LogCopier() = delete;

    // Starts a copier that shows the file open at `log` on `terminal` (both descriptors stay the
    // caller's), from the file's start. The copier before keeps going until releaseEarlier(). False
    // when no copier could be started: the file is then shown nowhere.
    static bool follow(int log, int terminal);

    // Lets go of every copier but the newest: once the app writes into the newest's file only,
    // the ones before show the rest of theirs and end.
    static void releaseEarlier();
};
