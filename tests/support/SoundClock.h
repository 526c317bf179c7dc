#pragma once
// A sound device on the test's clock. Its devices hear their microphone from a WAV file and write
// their speaker to one (as media::FileSoundDevice does), but play only the time the test lets
// pass: advance() lets every running device play that much more and returns once each has. A
// device started later plays from the clock's time at its start. How much a device has played,
// and so everything the engine makes of it, is the test's to say, however busy the machine.
//
// Within the time it is given a device keeps a pace: that of a sound card (1, the default) or
// N times faster. The engine's live mix is written by a thread of its own that drops what it
// cannot keep up with, as on a phone, so a device far faster than a sound card would lose it.

#include <memory>
#include <string>

namespace media {
class SoundDevice;
}

namespace sv::test {

class SoundClock {
public:
    // `pace`: the speed a device plays the time it is given at, 1 being a sound card's; 0 as fast
    // as it can.
    explicit SoundClock(double pace = 1.0);
    ~SoundClock();
    SoundClock(const SoundClock &) = delete;
    SoundClock &operator=(const SoundClock &) = delete;

    // A device on this clock (for the audio session's device factory): microphone and speaker
    // files as media::FileSoundDevice takes them. The device may outlive the clock.
    std::unique_ptr<media::SoundDevice> device(const std::string &micWav, const std::string &speakerWav);

    // Lets `seconds` pass, then waits until every running device has played them (whole buffers:
    // what is left short of one waits for the next advance). False, with the test failed, when a
    // device did not get there within waitBound(30) of real time.
    bool advance(double seconds);
    // Waits until `count` devices in all have been started on this clock (the session starts
    // them on a thread of its own); false, with the test failed, after waitBound(30) of real time.
    bool waitForStarts(int count);
    double now() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace sv::test
