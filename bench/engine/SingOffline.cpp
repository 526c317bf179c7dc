// sing-offline: drives the singing engine headless. It plays an accompaniment, takes a voice
// WAV as the microphone on the file-backed device, records ("record.caf" and the live mix
// "mixer_tmp.mp4") and then mixes offline ("mixer_tmp.aac"), all in the output folder.
//
//   sing-offline ACCOMPANIMENT VOICE.wav EFFECT OUTDIR [--speed N] [--acc-volume V]
//                [--voice-volume V] [--bass L]
//
// EFFECT is one of the engine's effect names ("reverb", "echo", "chorus", "flanger") or "none".
// The device runs N times faster than real time (default 16; the engine's real-time paths need
// a paced device). Prints the timings; exits 0 when every file was written.

#include "AudioSession.h"
#include "DareVizozu.h"
#include "EngineSession.h"
#include "EngineSong.h"
#include "FileSoundDevice.h"
#include "Observable.h"
#include "PlayerProtocol.h"
#include "WavFile.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

class FolderSession : public EngineSession {
public:
    explicit FolderSession(std::string dir) : dir_(std::move(dir)) {}
    std::string getURL(int, const std::string &file) const override { return dir_ + "/" + file; }

private:
    std::string dir_;
};

bool waitFor(const std::function<bool()> &done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int usage() {
    std::fprintf(stderr,
                 "usage: sing-offline ACCOMPANIMENT VOICE.wav EFFECT OUTDIR [--speed N] [--acc-volume V] "
                 "[--voice-volume V] [--bass L]\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc < 5) return usage();
    const std::string acc = argv[1], voiceWav = argv[2], effect = argv[3], out = argv[4];
    double speed = 16, accVolume = 1, voiceVolume = 1, bass = 0.2;
    for (int i = 5; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--speed")) speed = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--acc-volume")) accVolume = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--voice-volume")) voiceVolume = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--bass")) bass = std::atof(argv[i + 1]);
        else return usage();
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    std::vector<std::int16_t> samples;
    int channels = 0, rate = 0;
    if (!media::WavFile::read(voiceWav, &samples, &channels, &rate) || channels <= 0 || rate <= 0) {
        std::fprintf(stderr, "sing-offline: cannot read the voice WAV %s\n", voiceWav.c_str());
        return 1;
    }
    const double voiceSeconds = double(samples.size() / std::size_t(channels)) / rate;
    media::AudioSession::shared().setDeviceFactory([voiceWav, speed] {
        return std::unique_ptr<media::SoundDevice>(new media::FileSoundDevice(voiceWav, "", speed));
    });

    int result = 0;
    {
        DareVizozu engine(std::make_shared<FolderSession>(out), 4.0f, -1, 0);
        PlayerProtocol *player = engine.playerDelegate();
        engine.attachSong(std::make_shared<EngineSong>(acc));
        if (effect != "none") {
            const auto &names = engine.effectNameArray();
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == effect) engine.selectEffect(int(i));
            // The recording screen's presets all use wet 0.333, dry 0.75 and mode 0.
            engine.setEffectParam(0.5f, 0.333f, 0.75f, 0.0f, 1.0f, 0.5f);
            engine.enableEffect(true);
        }
        engine.setVolume(0, float(accVolume));
        engine.setVolume(1, float(voiceVolume));
        engine.setBassLevel(float(bass));

        const double duration = std::min(double(DareVizozu::durationOfSong(EngineSong(acc))), voiceSeconds);
        if (duration <= 0) {
            std::fprintf(stderr, "sing-offline: cannot read the accompaniment %s\n", acc.c_str());
            return 1;
        }
        const double t0 = now();
        engine.record();
        player->barrier();   // the record request has run
        if (player->status() != 2) {
            std::fprintf(stderr, "sing-offline: recording did not start (error %d)\n", player->lastError());
            return 1;
        }
        waitFor([&] { return player->currentTime() >= duration - 0.05 || player->status() == 10; },
                duration / (speed > 0 ? speed : 1) + 30);
        engine.stop();
        waitFor([&] { return player->status() == 3 || player->status() == 10; }, 30);
        player->barrier();
        const double recordWall = now() - t0;
        if (player->lastError() || player->mixWriteError()) {
            std::fprintf(stderr, "sing-offline: recording failed (error %d, mix write %d)\n", player->lastError(),
                         player->mixWriteError());
            result = 1;
        }

        const double t1 = now();
        engine.commit();
        player->barrier();
        waitFor([&] { return player->status() == 7 || player->status() == 3; }, duration + 60);
        player->barrier();
        const double mixWall = now() - t1;
        if (player->status() != 7) {
            std::fprintf(stderr, "sing-offline: offline mix failed (error %d)\n", player->lastError());
            result = 1;
        }
        std::printf("take %.2f s of audio\n", duration);
        std::printf("record  %.3f s wall (%.1f x real time, device at %.0f x)\n", recordWall, duration / recordWall,
                    speed);
        std::printf("offline mix %.3f s wall (%.1f x real time)\n", mixWall, duration / mixWall);
        std::printf("files: %s/record.caf %s/mixer_tmp.mp4 %s/mixer_tmp.aac\n", out.c_str(), out.c_str(), out.c_str());
    }
    for (const char *f : {"record.caf", "mixer_tmp.mp4", "mixer_tmp.aac"})
        if (!std::filesystem::exists(out + "/" + f)) result = 1;
    return result;
}
