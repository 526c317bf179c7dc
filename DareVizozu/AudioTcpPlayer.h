#pragma once
// A play-only player: plays the PCM a local TCP peer sends (bare interleaved signed 16-bit
// little-endian stereo frames at the graph rate) through the speaker. With no peer it plays
// silence; when a connected peer closes, it stops with status 10. It has its own serial control
// queue. The server listens on 127.0.0.1 only; creation never waits for a server that failed.

#include "AudioTypes.h"
#include "Observable.h"
#include "PeerSocket.h"
#include "PlayerProtocol.h"

#include <atomic>
#include <memory>
#include <thread>

class AudioGraphEx;
class AudioProcessPool;
class RenderEvents;
namespace fnd {
class SerialQueue;
}

class AudioTcpPlayer : public PlayerProtocol, public fnd::Observable {
public:
    AudioTcpPlayer(double sampleRate, int tcpPort);   // initWithSampleRate:tcpPort:
    ~AudioTcpPlayer() override;

    void play() override;
    void stop() override;
    void record(std::shared_ptr<EngineSong> recorder, const std::string &saveTo) override;
    // Not offered by this player: logged, nothing done.
    void attachAudio(unsigned slot, std::shared_ptr<EngineSong> song) override;
    void pause() override;
    void resume() override;
    void seek(std::uint64_t frame, float seconds) override;
    void setProgress(float fraction) override;
    void saveAudio(const std::string &url) override;
    void setVolume(unsigned slot, float volume) override;
    void setVolume(float volume) override;
    float getVolume() const override { return 0; }
    float getVolume(unsigned) const override { return 0; }
    bool setEffect(unsigned slot, std::shared_ptr<Effect> effect) override;
    void setEffectParam(unsigned slot, const std::map<std::string, EffectParam> &params) override;
    void enableEffect(unsigned slot, bool enable) override;
    void setEQParam(int band, float gain) override;

    void setIsHeadphone(bool h) override { isHeadPhone_ = h; }
    bool isHeadphone() const override { return isHeadPhone_.load(); }
    void setVersion(float v) override { version_ = v; }
    int status() const override { return status_.load(); }
    float progress() const override { return 0; }
    double currentTime() const override { return 0; }
    double getDuration(unsigned) override { return 0; }
    fnd::Observable *getObserver() override { return this; }
    void barrier() override;

    bool tcpReady() const { return tcpReady_.load(); }
    bool serverFailed() const { return serverFailed_.load(); }
    bool hasClient() const { return peer_.has(); }

private:
    void _play();
    void _stop();
    void initTcpServer();
    void announce();
    static int renderCallback(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *ts, std::uint32_t bus,
                              std::uint32_t frames, media::AudioBufferList *data);
    static int socketTransfer(void *ref, int bus, std::uint32_t *ioFrames, media::AudioBufferList *list,
                              std::int64_t *outMark);
    static int busCount(void *ref);
    static bool isOn(void *ref, int bus);

    std::atomic<int> status_{0};
    std::atomic<bool> isHeadPhone_{false};
    float version_ = 0;
    double rate_ = 44100;
    std::unique_ptr<AudioGraphEx> playGraph_;
    std::unique_ptr<AudioProcessPool> socketPool_;
    std::unique_ptr<fnd::SerialQueue> dqueue_;
    PeerSocket peer_;
    std::atomic<bool> isClientOff_{false};
    std::atomic<bool> tcpDone_{false}, tcpReady_{false}, serverFailed_{false}, listening_{false};
    std::thread tcpThread_;
    std::atomic<int> tcpSocket_{-1};
    int port_ = 0;
    std::atomic<bool> playQueued_{false}, stopQueued_{false};
    std::unique_ptr<RenderEvents> events_;
};
