#pragma once
// The nginx-rtmp server of a benchmark program: started once on first use, stopped at exit.
// A benchmark cannot run without it, so a failed start ends the program with the reason.

#include "NginxServer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace benchsupport {

inline NginxServer &nginx(const char *program) {
    static NginxServer server;
    static const bool started = [program] {
        std::string error;
        if (!server.Start(error)) {
            std::fprintf(stderr, "%s: %s\n", program, error.c_str());
            std::exit(1);
        }
        return true;
    }();
    (void)started;
    return server;
}

}  // namespace benchsupport
