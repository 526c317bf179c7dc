/*
 * Generates test sounds, swaps a file-backed device into the shared audio session, records
 * announced statuses and measures what the player wrote. A test installs the device before the
 * session opens one, acts on the player, then waits on the log, which observers fill from whatever
 * thread announces a status. Written audio then comes back as samples, where a correlation finds
 * each source's lag and a least-squares fit finds its gain. The device factory belongs to the
 * shared session, so it carries over between tests until replaced or reset.
 */
#include "PlayerTestSupport.h"
#include "TestSupport.h"

#include "AudioSession.h"
#include "FileSoundDevice.h"
#include "Observable.h"
#include "WavFile.h"

#include "RunProgram.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace playertest {

void writeTone(const std::string &path, double seconds, double freq, double amplitude, int rate) {
    const std::size_t frames = std::size_t(seconds * rate);
    std::vector<std::int16_t> s(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        // Amplitude must stay within 0..1 so the rounded sample fits 16 bits: 0.25 peaks at 8192,
        // 1.0 at 32767.
        const double v = amplitude * std::sin(2 * M_PI * freq * double(i) / rate);
        s[2 * i] = s[2 * i + 1] = std::int16_t(std::lround(v * 32767));
    }
    media::WavFile::write(path, s.data(), frames, 2, rate);
}

void writeEncodedTone(const std::string &path, double seconds, double freq, double amplitude) {
    const std::string wav = path + ".src.wav";
    writeTone(wav, seconds, freq, amplitude);
    sv::test::runProgram("ffmpeg", {"-v", "error", "-y", "-i", QString::fromStdString(wav), "-ac", "2",
                                 QString::fromStdString(path)});
    std::remove(wav.c_str());
}

void installFileDevice(const std::string &micWav, const std::string &speakerWav, double speed) {
    // The paths are captured by value because the session calls the factory after this function
    // has returned.
    media::AudioSession::shared().setDeviceFactory([micWav, speakerWav, speed] {
        return std::unique_ptr<media::SoundDevice>(new media::FileSoundDevice(micWav, speakerWav, speed));
    });
}

void resetSession() { media::AudioSession::shared().reset(); }

StatusLog::StatusLog(fnd::Observable *player) : player_(player), testThread_(std::this_thread::get_id()) {
    player_->addObserver(this, QStringLiteral("status"), [this](const fnd::KeyChange &c) {
        // Both vectors grow under one lock, so entry i of each describes the same announcement.
        std::lock_guard<std::mutex> lock(lock_);
        statuses_.push_back(int(c.newValue.toInt64()));
        threads_.push_back(std::this_thread::get_id());
    });
}

// The callback holds `this`, so it must be unregistered before the members go; the player
// therefore has to outlive the log.
StatusLog::~StatusLog() { player_->removeObserver(this); }

std::vector<int> StatusLog::statuses() const {
    std::lock_guard<std::mutex> lock(lock_);
    return statuses_;
}

int StatusLog::count(int status) const {
    std::lock_guard<std::mutex> lock(lock_);
    int n = 0;
    for (int s : statuses_) n += s == status;
    return n;
}

bool StatusLog::waitFor(int status, double seconds) const {
    // The lock is taken afresh inside count() on each poll; holding it across the wait would block
    // the observer that has to record the status.
    return waitUntil([&] { return count(status) > 0; }, seconds);
}

// An empty log also gives true, so pair this with a check that something was announced.
bool StatusLog::sawOtherThreadOnly() const {
    std::lock_guard<std::mutex> lock(lock_);
    for (auto t : threads_)
        if (t == testThread_) return false;
    return true;
}

void StatusLog::clear() {
    std::lock_guard<std::mutex> lock(lock_);
    statuses_.clear();
    threads_.clear();
}

bool waitUntil(const std::function<bool()> &done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + sv::test::waitDuration(seconds);
    // The condition is tested before the deadline, so one that already holds succeeds even with no
    // time left.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<float> readWav(const std::string &path) {
    std::vector<std::int16_t> s;
    int ch = 0, rate = 0;
    std::vector<float> out;
    if (!media::WavFile::read(path, &s, &ch, &rate) || ch <= 0) return out;
    const std::size_t frames = s.size() / std::size_t(ch);
    // The result is stereo whatever the file holds: mono is copied to both sides, and channels
    // past the second are dropped. Dividing by 32768 maps -32768 to exactly -1.
    out.resize(frames * 2);
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c) out[2 * i + c] = float(s[i * ch + (c < ch ? c : 0)]) / 32768.0f;
    return out;
}

bool writeSpokenVoice44(const std::string &path) {
    const QString raw = QString::fromStdString(path) + QStringLiteral(".22k.wav");
    if (sv::test::runProgram(QStringLiteral("espeak-ng"),
                             {"-w", raw, "-s", "150",
                              "Every evening the singer walks to the old harbour and sings a quiet song "
                              "about the sea, the wind and the lights of home."}) != 0)
        return false;
    return sv::test::runProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", raw, "-ar", "44100", "-ac", "2",
                                                           "-c:a", "pcm_s16le", QString::fromStdString(path)}) == 0;
}

std::vector<double> channel0(const std::vector<float> &x) {
    std::vector<double> out(x.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = x[2 * i];
    return out;
}

// Tries each lag and keeps the largest raw correlation. If y is x delayed by 100 samples, the
// answer is -100. A steady tone matches again every period, so x needs a sharp autocorrelation, as
// speech has.
int bestLag(const std::vector<double> &y, const std::vector<double> &x, std::size_t from, std::size_t to, int maxLag,
            int center) {
    int best = center;
    double top = -1e300;
    for (int lag = center - maxLag; lag <= center + maxLag; ++lag) {
        double s = 0;
        for (std::size_t t = from; t < to && t < y.size(); ++t) {
            const std::ptrdiff_t j = std::ptrdiff_t(t) + lag;
            if (j >= 0 && std::size_t(j) < x.size())
                s += y[t] * x[std::size_t(j)];
        }
        // The strict comparison keeps the lowest lag on a tie, so silence yields center - maxLag,
        // not center.
        if (s > top) {
            top = s;
            best = lag;
        }
    }
    return best;
}

Fit fit(const std::vector<double> &y, const std::vector<double> &a, int la, const std::vector<double> &v, int lv,
        std::size_t from, std::size_t to) {
    auto at = [](const std::vector<double> &x, std::size_t t, int lag) {
        const std::ptrdiff_t j = std::ptrdiff_t(t) + lag;
        return j >= 0 && std::size_t(j) < x.size() ? x[std::size_t(j)] : 0.0;
    };
    double aa = 0, av = 0, vv = 0, ya = 0, yv = 0, yy = 0;
    // y is indexed directly below, unlike a and v, which read as zero outside their range.
    to = std::min(to, y.size());
    for (std::size_t t = from; t < to; ++t) {
        const double x1 = at(a, t, la), x2 = at(v, t, lv);
        aa += x1 * x1;
        av += x1 * x2;
        vv += x2 * x2;
        ya += y[t] * x1;
        yv += y[t] * x2;
        yy += y[t] * y[t];
    }
    Fit f;
    // Solves the 2x2 normal equations by Cramer's rule. With a = (1, 0), v = (0, 1) and y = (0.5,
    // 1), det is 1, ka 0.5 and kv 1. The shifted signals must be neither silent nor multiples of
    // each other, or det is zero.
    const double det = aa * vv - av * av;
    f.ka = (ya * vv - yv * av) / det;
    f.kv = (yv * aa - ya * av) / det;
    double e = 0;
    for (std::size_t t = from; t < to; ++t) {
        const double r = y[t] - f.ka * at(a, t, la) - f.kv * at(v, t, lv);
        e += r * r;
    }
    // A ratio of energies, not amplitudes: a leftover at a tenth of y's level gives 0.01. y must
    // not be silent over the range.
    f.residual = e / yy;
    return f;
}


}  // namespace playertest
