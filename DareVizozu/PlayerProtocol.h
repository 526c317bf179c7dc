#pragma once
// The player interface the engine facade drives and hosts observe. Players announce their
// "status" (an int, see below) on the engine's control queue through the Observable they
// return from getObserver(); hosts move to the main thread before touching a screen.
//
// Status: 0 idle, 1 playing (preview), 2 recording, 3 stopped, 4 paused, 6 saving (offline mix
// running), 7 saved, 10 the song ended while recording.
// Errors: lastError() is 0, or the code of the last failure (a file that could not be opened or
// written, a mix that failed); mixWriteError() is the first write error of the mix being or last
// written during recording (0 when the mix is good).

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class Effect;
class EffectParam;
class EngineSong;

namespace fnd {
class Observable;
}

class PlayerProtocol {
public:
    enum Status {
        kIdle = 0, kPlaying = 1, kRecording = 2, kStopped = 3, kPaused = 4, kSaving = 6, kSaved = 7, kEnded = 10
    };
    // Failures a host can read.
    enum Error {
        kErrorNone = 0,
        kErrorVoiceFile = 1,      // the voice file could not be created or written
        kErrorMixFile = 2,        // the mix file could not be created
        kErrorMixWrite = 3,       // writing the mix failed: the mix is not saved
        kErrorSource = 4,         // an accompaniment or voice could not be read
        kErrorEmptyTake = 5,      // nothing was recorded
        kErrorDevice = 6,         // the sound device failed or went away
    };

    virtual ~PlayerProtocol() = default;

    virtual void attachAudio(unsigned slot, std::shared_ptr<EngineSong> song) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void seek(std::uint64_t frame, float seconds) = 0;
    virtual void setProgress(float fraction) = 0;
    virtual void record(std::shared_ptr<EngineSong> recorder, const std::string &saveTo) = 0;
    virtual void saveAudio(const std::string &url) = 0;

    virtual void setVolume(unsigned slot, float volume) = 0;
    virtual void setVolume(float volume) = 0;
    virtual float getVolume() const = 0;
    virtual float getVolume(unsigned slot) const = 0;
    virtual bool setEffect(unsigned slot, std::shared_ptr<Effect> effect) = 0;
    virtual void setEffectParam(unsigned slot, const std::map<std::string, EffectParam> &params) = 0;
    virtual void enableEffect(unsigned slot, bool enable) = 0;
    virtual void setEQParam(int band, float gain) = 0;
    virtual void setIsHeadphone(bool headphone) = 0;
    virtual bool isHeadphone() const = 0;
    virtual void setVersion(float version) = 0;
    virtual void setMode(int mode, int port) { (void)mode; (void)port; }
    virtual void setCacheTime(const std::string &) {}
    virtual void fixIOS7_66628() {}

    virtual int status() const = 0;
    virtual float progress() const = 0;
    virtual double currentTime() const = 0;
    virtual double absoluteTime() const { return 0; }
    virtual double getDuration(unsigned slot) = 0;
    virtual fnd::Observable *getObserver() = 0;
    virtual void barrier() = 0;

    virtual int lastError() const { return kErrorNone; }
    virtual int mixWriteError() const { return 0; }
    // Why the sound card could not be opened at the last start: the player then goes on with the
    // file-backed device (silence in, nothing heard). Empty when the card opened.
    virtual std::string soundDeviceError() const { return {}; }
    // Buffers the sound card's speaker ran dry since the last start (a gap the singer heard).
    virtual std::uint64_t soundDeviceUnderruns() const { return 0; }
};
