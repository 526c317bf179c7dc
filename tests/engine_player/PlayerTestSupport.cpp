#include "PlayerTestSupport.h"
#include "TestSupport.h"

#include "AudioSession.h"
#include "FileSoundDevice.h"
#include "Observable.h"
#include "WavFile.h"

#include "RunProgram.h"

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace playertest {

void writeTone(const std::string &path, double seconds, double freq, double amplitude, int rate) {
    const std::size_t frames = std::size_t(seconds * rate);
    std::vector<std::int16_t> s(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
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
    media::AudioSession::shared().setDeviceFactory([micWav, speakerWav, speed] {
        return std::unique_ptr<media::SoundDevice>(new media::FileSoundDevice(micWav, speakerWav, speed));
    });
}

void resetSession() { media::AudioSession::shared().reset(); }

StatusLog::StatusLog(fnd::Observable *player) : player_(player), testThread_(std::this_thread::get_id()) {
    player_->addObserver(this, QStringLiteral("status"), [this](const fnd::KeyChange &c) {
        std::lock_guard<std::mutex> lock(lock_);
        statuses_.push_back(int(c.newValue.toInt64()));
        threads_.push_back(std::this_thread::get_id());
    });
}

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
    return waitUntil([&] { return count(status) > 0; }, seconds);
}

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
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(sv::test::waitBound(seconds));
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

MediaInfo probe(const std::string &path) {
    QByteArray text;
    sv::test::runProgram("ffprobe", {"-v", "error", "-show_entries", "format=format_name,duration:stream=codec_name,sample_rate,channels",
                                     "-of", "default=noprint_wrappers=1", QString::fromStdString(path)}, &text);
    MediaInfo info;
    for (const QString &line : QString::fromUtf8(text).split('\n')) {
        const QString key = line.section('=', 0, 0), value = line.section('=', 1);
        if (key == "format_name") info.format = value.toStdString();
        else if (key == "codec_name") info.codec = value.toStdString();
        else if (key == "sample_rate") info.sampleRate = value.toInt();
        else if (key == "channels") info.channels = value.toInt();
        else if (key == "duration" && value != "N/A") info.duration = value.toDouble();
    }
    return info;
}

std::vector<float> decode(const std::string &path, int rate) {
    QByteArray raw;
    sv::test::runProgram("ffmpeg", {"-v", "error", "-i", QString::fromStdString(path), "-f", "s16le", "-ac", "2", "-ar",
                                    QString::number(rate), "-"}, &raw);
    std::vector<float> out(std::size_t(raw.size()) / 2);
    const auto *s = reinterpret_cast<const std::int16_t *>(raw.constData());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = float(s[i]) / 32768.0f;
    return out;
}

std::vector<float> readWav(const std::string &path) {
    std::vector<std::int16_t> s;
    int ch = 0, rate = 0;
    std::vector<float> out;
    if (!media::WavFile::read(path, &s, &ch, &rate) || ch <= 0) return out;
    const std::size_t frames = s.size() / std::size_t(ch);
    out.resize(frames * 2);
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c) out[2 * i + c] = float(s[i * ch + (c < ch ? c : 0)]) / 32768.0f;
    return out;
}

double toneLevel(const std::vector<float> &x, int channel, double freq, int rate, std::size_t from, std::size_t frames) {
    const std::size_t total = x.size() / 2;
    if (from >= total) return 0;
    if (from + frames > total) frames = total - from;
    if (frames == 0) return 0;
    const double w = 2 * M_PI * freq / rate;
    double re = 0, im = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = x[2 * (from + i) + channel];
        re += v * std::cos(w * double(i));
        im -= v * std::sin(w * double(i));
    }
    return 2.0 * std::sqrt(re * re + im * im) / double(frames);
}

}  // namespace playertest
