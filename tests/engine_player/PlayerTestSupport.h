#pragma once
// Helpers of the player and facade tests: generated sounds, the file-backed device installed in
// the audio session, a recorder of announced statuses, and media files read back with FFmpeg's
// command-line tools.

#include "MediaProbe.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fnd {
class Observable;
}

namespace playertest {

// A stereo 16-bit WAV of a sine (amplitude 0..1 of full scale); both channels the same.
void writeTone(const std::string &path, double seconds, double freq, double amplitude, int rate = 44100);
// The same, encoded as MP3 (or any format the extension names) by the ffmpeg tool.
void writeEncodedTone(const std::string &path, double seconds, double freq, double amplitude);

// The file-backed device for every device the session opens: the microphone from `micWav`
// (none: silence), the speaker into `speakerWav` (none: dropped), `speed` times real time.
void installFileDevice(const std::string &micWav, const std::string &speakerWav, double speed);
void resetSession();

// Statuses announced by a player, in order, with the thread they came on.
class StatusLog : public QObject {
public:
    explicit StatusLog(fnd::Observable *player);
    ~StatusLog() override;
    std::vector<int> statuses() const;
    bool waitFor(int status, double seconds = 20.0) const;   // seen at least once since clear()
    bool sawOtherThreadOnly() const;                         // none on the test's thread
    void clear();
    int count(int status) const;

private:
    fnd::Observable *player_;
    mutable std::mutex lock_;
    std::vector<int> statuses_;
    std::vector<std::thread::id> threads_;
    std::thread::id testThread_;
};

using sv::test::decode;
using sv::test::MediaInfo;
using sv::test::probe;
using sv::test::toneLevel;
std::vector<float> readWav(const std::string &path);   // interleaved stereo, -1..1

// The singer of the recording roads: espeak-ng's voice (a few seconds of a spoken sentence) as a
// 44100 Hz stereo 16-bit WAV, as the file-backed microphone takes it. False when espeak-ng or
// ffmpeg is missing or fails.
bool writeSpokenVoice44(const std::string &path);
// The first channel of interleaved stereo.
std::vector<double> channel0(const std::vector<float> &interleaved);
// The lag at which y[t] best matches x[t + lag] over [from, to), within center +- maxLag.
int bestLag(const std::vector<double> &y, const std::vector<double> &x, std::size_t from, std::size_t to, int maxLag,
            int center = 0);
// Least squares of y on a (at lag la) and v (at lag lv) over [from, to): the gains and the share
// of y's energy the two leave unexplained.
struct Fit {
    double ka = 0, kv = 0, residual = 1;
};
Fit fit(const std::vector<double> &y, const std::vector<double> &a, int la, const std::vector<double> &v, int lv,
        std::size_t from, std::size_t to);

bool waitUntil(const std::function<bool()> &done, double seconds);

}  // namespace playertest
