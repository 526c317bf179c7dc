// FFmpeg's own RTMP server (`ffmpeg -listen 1`), run by a test or benchmark on an ephemeral
// loopback port for one connection: it either serves a movie to the first player or records
// the first publisher's stream into a file. Stopped by its PID.
#pragma once

#include <string>
#include <sys/types.h>

class FfmpegServer {
public:
    ~FfmpegServer();
    // Serves `movie` (copied as it is, as fast as the player takes it) at Url().
    bool Serve(const std::string &movie, std::string &error);
    // Records what is published at Url() into `out` (copied as it is).
    bool Record(const std::string &out, std::string &error);
    // Waits for ffmpeg to end, at most `seconds`; its exit status, -1 on the bound.
    int Wait(double seconds);
    std::string Url() const;

private:
    bool Start(const std::string &movie, const std::string &out, std::string &error);
    uint16_t _port = 0;
    pid_t _pid = -1;
};

// True once something listens on the loopback port (read from /proc/net/tcp, without
// connecting: FFmpeg's server takes the first connection as its peer).
bool IsListening(uint16_t port);
