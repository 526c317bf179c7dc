#pragma once
// The player over a local TCP PCM peer: the file player that, on the mic (mode 0), plays the
// accompaniment and the voice and sends the mix to the connected peer, or, in the audience
// (mode 1), plays what the peer sends. The wire format both ways: bare interleaved signed
// 16-bit little-endian stereo frames at the graph rate, no header.
//
// The server listens on 127.0.0.1 only. A new peer replaces the old one, which is closed. A
// server that cannot listen leaves the player usable for nothing but reports it: record() then
// stops at once with lastError() kErrorDevice.
//
// Notifications (default centre): "notif_nosource" (no peer for 10 s while running),
// "notif_input_stalled" (an audience peer sent nothing for 5 s), "notif_buffering" (user info:
// the pre-roll seconds), "notif_buffer_recieved", "notif_music_end" (main thread).

#include "AudioProcess.h"
#include "PeerSocket.h"

#include <atomic>
#include <thread>

class AudioFIFO;

class AudioTcpProcess : public AudioProcess {
public:
    AudioTcpProcess(double sampleRate, int tcpPort);   // initWithSampleRate:tcpPort:
    ~AudioTcpProcess() override;

    void setMode(int mode, int port) override;
    void pause() override;
    float progress() const override;

    int mode() const { return mode_.load(); }
    int port() const { return port_; }
    bool tcpReady() const { return tcpReady_.load(); }
    bool serverFailed() const { return serverFailed_.load(); }
    int clientFd() const { return peer_.fd(); }
    int retryCount() const { return retryCount_.load(); }
    bool hasClient() const { return peer_.has(); }

protected:
    void _start() override;
    void _stop() override;
    void _seek(std::int64_t frame, float seconds) override;
    void _record(std::shared_ptr<EngineSong> recorder, const std::string &saveTo) override;
    void onRenderEvents(unsigned bits) override;

private:
    void initTcpServer();
    void tcpRWLoop();
    void closeClient();

    static int songCallback(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *ts, std::uint32_t bus,
                            std::uint32_t frames, media::AudioBufferList *data);
    static int listenCallback(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *ts, std::uint32_t bus,
                              std::uint32_t frames, media::AudioBufferList *data);
    static int saveInput(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *ts, std::uint32_t bus,
                         std::uint32_t frames, media::AudioBufferList *data);
    static int saver(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *ts, std::uint32_t bus,
                     std::uint32_t frames, media::AudioBufferList *data);
    static int micTransfer(void *ref, int bus, std::uint32_t *ioFrames, media::AudioBufferList *list,
                           std::int64_t *outMark);
    static int tcpTransfer(void *ref, int bus, std::uint32_t *ioFrames, media::AudioBufferList *list,
                           std::int64_t *outMark);

    static constexpr unsigned kMusicEnd = 1u << 8;

    PeerSocket peer_;
    std::atomic<bool> bufRcved_{false};
    std::atomic<bool> hasSentFirstBuf_{false};
    std::atomic<bool> hasReachEndOfMusic_{false};
    std::atomic<int> mode_{-1};
    std::atomic<bool> tcpDone_{false}, tcpReady_{false}, serverFailed_{false};
    std::atomic<bool> tcpRWDone_{false};
    std::atomic<bool> probed_{false};
    std::thread tcpThread_, tcpRWThread_;
    std::atomic<int> tcpSocket_{-1};
    int port_ = 0;
    std::unique_ptr<AudioFIFO> tcpBuffer_;
    std::atomic<int> retryCount_{0};
    std::vector<std::int16_t> sendBuffer_;   // the saver's 16-bit pass
    std::vector<std::int16_t> receiveScratch_;
};
