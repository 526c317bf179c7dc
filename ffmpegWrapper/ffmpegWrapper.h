// Runs FFmpeg's command-line tool with an argument list as typed on a command line, program name
// first, and cancels it from any thread. One run at a time.
#pragma once

#include <string>
#include <vector>

class ffmpegWrapper {
public:
    // The tool's exit code (see ffmpeg_run).
    static int runWith(const std::vector<std::string> &arguments);
    static int runWith(int argc, char **argv);
    static void cancel();
};
