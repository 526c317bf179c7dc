/*
 * Runs ffmpeg as a listening RTMP child process and reports success only once its port is seen
 * listening. Serve and Record both go through Start, which sets the _port that Url() reads and the
 * _pid that Wait and the destructor use. A positive _pid means a child still to be reaped.
 */
#include "FfmpegServer.h"

#include "NginxServer.h"
#include "TestSupport.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>

bool IsListening(uint16_t port) {
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    char local[16];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::getline(tcp, line); // the heading
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state;
        fields >> slot >> address >> remote >> state;
        // State 0A is LISTEN; an established connection on the same port shows another state.
        if (address == local && state == "0A")
            return true;
    }
    return false;
}

FfmpegServer::~FfmpegServer() {
    if (_pid > 0) {
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
    }
}

bool FfmpegServer::Serve(const std::string &movie, std::string &error) { return Start(movie, "", error); }

bool FfmpegServer::Record(const std::string &out, std::string &error) { return Start("", out, error); }

bool FfmpegServer::Start(const std::string &movie, const std::string &out, std::string &error) {
    // A port taken between the probe and ffmpeg's bind makes ffmpeg exit: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        _port = FreeLoopbackPort();
        std::vector<std::string> argv = {"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-y"};
        if (out.empty())
            argv.insert(argv.end(), {"-i", movie, "-c", "copy", "-f", "flv", "-listen", "1", Url()});
        else
            argv.insert(argv.end(), {"-listen", "1", "-i", Url(), "-c", "copy", out});
        _pid = Spawn(argv);
        if (_pid < 0) {
            error = "cannot start ffmpeg";
            return false;
        }
        auto deadline = std::chrono::steady_clock::now() + sv::test::waitDuration(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (IsListening(_port))
                return true;
            // An ffmpeg that exited early is reaped here; clearing _pid keeps the kill below off a
            // number the system may reuse.
            if (::waitpid(_pid, nullptr, WNOHANG) == _pid) {
                _pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
            _pid = -1;
        }
    }
    error = "ffmpeg's RTMP server did not come up";
    return false;
}

int FfmpegServer::Wait(double seconds) {
    if (_pid <= 0)
        return -1;
    // WaitChild kills and reaps a child that overruns, so _pid is finished with either way.
    int status = WaitChild(_pid, seconds);
    _pid = -1;
    return status;
}

std::string FfmpegServer::Url() const { return "rtmp://127.0.0.1:" + std::to_string(_port) + "/live/x"; }
