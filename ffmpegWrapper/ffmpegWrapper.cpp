/*
 * Passes both forms of a command line to ffmpeg_run; the vector form lends pointers into the
 * caller's strings, valid because the call blocks.
 */
#include "ffmpegWrapper.h"

#include "ffmpeg_run.h"

int ffmpegWrapper::runWith(const std::vector<std::string> &arguments) {
    std::vector<char *> argv;
    argv.reserve(arguments.size());
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    return ffmpeg_run(int(argv.size()), argv.data());
}

int ffmpegWrapper::runWith(int argc, char **argv) { return ffmpeg_run(argc, argv); }

void ffmpegWrapper::cancel() { ffmpeg_cancel(); }
