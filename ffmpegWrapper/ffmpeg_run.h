// FFmpeg's command-line tool behind a function call. Debian packages the tool as a program, not
// as sources to link, so a run is the "ffmpeg" program as a child process: its exit code is the
// tool's (0 done, 1 error, 69 too many decoding errors, 255 cancelled), and a cancel is the
// interrupt the tool itself answers by ending its work cleanly. -1 when the tool could not be
// started or waited for.
#pragma once

extern "C" {

// Runs the tool with `argv` as its command line (argv[0] the program name, never parsed as an
// option) and waits for it. -1 when it could not start, or while another run is under way: the
// tool's state is one per process in its own design, and so one run at a time here.
int ffmpeg_run(int argc, char **argv);
// Stops the run under way (it returns 255); nothing when none is. The tool is interrupted once,
// and killed only if it has not ended when the grace period to end its work cleanly is over.
void ffmpeg_cancel(void);
// The grace period of a cancel, in milliseconds (5000 unless set); for the runs that follow.
void ffmpeg_set_cancel_grace(int milliseconds);
}
