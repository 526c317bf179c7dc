// nginx with its RTMP module, run by a test from a folder of its own on an ephemeral loopback
// port, and stopped by its PID.
#pragma once

#include <string>
#include <vector>
#include <sys/types.h>

class NginxServer {
public:
    ~NginxServer();
    // False (with a reason) when nginx or its module is missing or it does not come up.
    bool Start(std::string &error);
    void Stop();
    uint16_t Port() const { return _port; }
    std::string Url(const std::string &path) const;
    const std::string &Folder() const { return _dir; }

private:
    std::string _dir;
    uint16_t _port = 0;
    pid_t _pid = -1;
};

// A free loopback port (bound and released).
uint16_t FreeLoopbackPort();
// A fresh folder under the system's temporary folder.
std::string MakeTempFolder();
// Runs a command through the shell and returns its standard output.
std::string RunCapture(const std::string &command, int *status = nullptr);
// Starts a program with arguments, standard output into a pipe when `outFd` is given.
pid_t Spawn(const std::vector<std::string> &argv, int *outFd = nullptr);
// A 5 s test clip made once per process: AAC 24000 Hz stereo and H.264 480x360 with 1 s key
// frames; empty when ffmpeg cannot make it.
const std::string &TestClip();
// Waits for a child's exit status, at most `seconds` (then kills it and returns -1).
int WaitChild(pid_t pid, double seconds);
