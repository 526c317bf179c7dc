// sing-offline: drives the singing engine headless. It plays an accompaniment, takes a voice
// file as the microphone on the file-backed device, records ("record.caf" and the live mix
// "mixer_tmp.mp4"), optionally previews the take, and then mixes offline ("mixer_tmp.aac"), all
// in the output folder.
//
//   sing-offline ACCOMPANIMENT VOICE EFFECT OUTDIR [--speed N] [--acc-volume V]
//                [--voice-volume V] [--bass L] [--preview SPEAKER.wav] [--video]
//
// VOICE is any audio file FFmpeg reads (a WAV from espeak-ng at 22050 Hz mono will do); it is
// brought to the device's 44100 Hz stereo first. EFFECT is one of the engine's effect names
// ("reverb", "echo", "chorus", "flanger") or "none". The device runs N times faster than real
// time (default 16; the engine's real-time paths need a paced device). With --preview the take
// is played back with the accompaniment after recording and the speaker's output is written to
// that WAV. With --video the take is also filmed (the camera of SV_CAMERA, the test pattern when
// there is none) through the plain look and the watermark into "temp.mov", in real time (the
// device then runs at speed 1), and merged with the live mix into "<hash>.mp4" (the mix's
// hash), cut to whole seconds. Prints the timings; exits 0 when every file was written.

#include "AudioFile.h"
#include "AudioSession.h"
#include "DareVizozu.h"
#include "EngineSession.h"
#include "EngineSong.h"
#include "FileSoundDevice.h"
#include "FotraneMovieSVWriterDelegate.h"
#include "MovieMerger.h"
#include "MusicVideoRecorder.h"
#include "Observable.h"
#include "PlayerProtocol.h"
#include "WavFile.h"
#include "XJCameraFilter.h"

#include <QApplication>
#include <QCoreApplication>

#include <atomic>
#include <cmath>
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
        QCoreApplication::processEvents();   // the video path's completions come back here
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int usage() {
    std::fprintf(stderr,
                 "usage: sing-offline ACCOMPANIMENT VOICE EFFECT OUTDIR [--speed N] [--acc-volume V] "
                 "[--voice-volume V] [--bass L] [--preview SPEAKER.wav] [--video]\n");
    return 2;
}

// The voice at the device's format (44100 Hz, 16-bit stereo) in a WAV the file-backed device
// reads as its microphone; answers the voice's length in seconds (0 when it cannot be read).
double prepareVoice(const std::string &voice, const std::string &micWav) {
    std::unique_ptr<media::AudioFile> file;
    if (media::AudioFile::openURL(voice, &file) != media::kAudioNoErr ||
        file->setClientDataFormat(media::AudioStreamFormat::int16Interleaved(44100, 2)) != media::kAudioNoErr)
        return 0;
    std::vector<std::int16_t> all, chunk(4096 * 2);
    for (;;) {
        std::uint32_t n = 4096;
        media::AudioBufferList list;
        list.numberBuffers = 1;
        list.buffers[0] = {2, std::uint32_t(chunk.size() * 2), chunk.data()};
        if (file->read(&n, &list) != media::kAudioNoErr || n == 0) break;
        all.insert(all.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(n) * 2);
    }
    const std::size_t frames = all.size() / 2;
    if (frames == 0 || !media::WavFile::write(micWav, all.data(), frames, 2, 44100)) return 0;
    return double(frames) / 44100.0;
}

// The movie's time stamps: the engine's play position and the camera's clock offset (kept once
// it is known, as the recording screen does).
class EngineClock : public FotraneMovieSVWriterDelegate {
public:
    EngineClock(PlayerProtocol *player, XJCameraFilter *camera) : player_(player), camera_(camera) {}
    double audioTimestamp() override { return player_->currentTime(); }
    double videoTimestamp() override {
        if (offset_ == 0) offset_ = camera_->videoTimestamp();
        return offset_;
    }

private:
    PlayerProtocol *player_;
    XJCameraFilter *camera_;
    double offset_ = 0;
};

}  // namespace

int main(int argc, char **argv) {
    bool video = false;
    for (int i = 5; i < argc; ++i)
        if (!std::strcmp(argv[i], "--video")) video = true;
    // The camera's preview is a view: the video road needs a GUI application (off screen).
    if (video && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app(video ? new QApplication(argc, argv) : new QCoreApplication(argc, argv));
    if (argc < 5) return usage();
    const std::string acc = argv[1], voiceWav = argv[2], effect = argv[3], out = argv[4];
    double speed = 16, accVolume = 1, voiceVolume = 1, bass = 0.2;
    std::string previewWav;
    for (int i = 5; i < argc; i += 2) {
        if (!std::strcmp(argv[i], "--video")) {
            --i;   // a flag without a value
            continue;
        }
        if (i + 1 >= argc) return usage();
        if (!std::strcmp(argv[i], "--speed")) speed = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--preview")) previewWav = argv[i + 1];
        else if (!std::strcmp(argv[i], "--acc-volume")) accVolume = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--voice-volume")) voiceVolume = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--bass")) bass = std::atof(argv[i + 1]);
        else return usage();
    }
    // The camera films in real time: so does the device then.
    if (video) speed = 1;
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    const std::string micWav = out + "/.sing-offline-mic.wav";
    struct RemoveAtExit {
        std::string path;
        ~RemoveAtExit() {
            std::error_code e;
            std::filesystem::remove(path, e);
        }
    } removeMic{micWav};
    const double voiceSeconds = prepareVoice(voiceWav, micWav);
    if (voiceSeconds <= 0) {
        std::fprintf(stderr, "sing-offline: cannot read the voice %s\n", voiceWav.c_str());
        return 1;
    }
    // Recording: the voice is the microphone and nothing is heard; preview: the speaker is kept.
    auto device = std::make_shared<std::pair<std::string, std::string>>(micWav, "");
    media::AudioSession::shared().setDeviceFactory([device, speed] {
        return std::unique_ptr<media::SoundDevice>(new media::FileSoundDevice(device->first, device->second, speed));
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
        // The video road: the camera runs before the take (the singer sees the preview) and a
        // writer is made for the take.
        std::unique_ptr<XJCameraFilter> camera;
        std::unique_ptr<MusicVideoRecorder> recorder;
        std::unique_ptr<EngineClock> clock;
        const std::string moviePath = out + "/temp.mov";
        if (video) {
            camera = XJCameraFilter::create(QSize(640, 480), XJCameraFilter::CameraPositionFront, true);
            if (!camera) {
                std::fprintf(stderr, "sing-offline: no camera; the take is recorded without video\n");
                result = 1;
            } else {
                recorder = std::make_unique<MusicVideoRecorder>(camera.get());
                clock = std::make_unique<EngineClock>(player, camera.get());
                camera->startRecordingMovie();
                if (!waitFor([&] { return camera->videoTimestamp() != 0; }, 10)) {
                    std::fprintf(stderr, "sing-offline: the camera delivers no picture; recording without video\n");
                    recorder.reset();
                    result = 1;
                } else if (const int rc = recorder->startVideoRecord(QString::fromStdString(moviePath), clock.get())) {
                    std::fprintf(stderr, "sing-offline: cannot write the movie (%d); recording without video\n", rc);
                    recorder.reset();
                    result = 1;
                }
            }
        }

        const double t0 = now();
        engine.record();
        player->barrier();   // the record request has run
        if (player->status() != 2) {
            std::fprintf(stderr, "sing-offline: recording did not start (error %d)\n", player->lastError());
            return 1;
        }
        if (recorder) recorder->pauseVideoRecord(false, true);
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
        if (recorder) {
            int movieStatus = 1;
            bool finished = false;
            recorder->stopVideoRecord([&](int status) {
                movieStatus = status;
                finished = true;
            });
            waitFor([&] { return finished; }, 60);
            const auto mix = engine.mixer();
            if (movieStatus != 0 || !mix) {
                std::fprintf(stderr, "sing-offline: the movie was not completed (%d)\n", movieStatus);
                result = 1;
            } else {
                // The finished work: the movie and the live mix, cut to whole seconds of the mix.
                const std::string work = out + "/" + mix->hash + ".mp4";
                const double seconds = std::floor(DareVizozu::durationOfSong(*mix));
                const double t2 = now();
                const auto merged = media::MovieMerger::merge(moviePath, mix->fileURL, work, seconds);
                if (!merged.ok()) {
                    std::fprintf(stderr, "sing-offline: merge failed: %s\n", merged.error.c_str());
                    result = 1;
                } else {
                    std::printf("video: %s (%.2f s of movie) merged into %s (%.0f s) in %.3f s\n", moviePath.c_str(),
                                merged.movieSeconds, work.c_str(), seconds, now() - t2);
                }
            }
            recorder.reset();
        }

        if (!previewWav.empty() && result == 0) {
            *device = {std::string(), previewWav};
            engine.preview();
            player->barrier();
            const bool started = player->status() == 1;
            waitFor([&] { return player->status() != 1; }, duration / (speed > 0 ? speed : 1) + 30);
            player->barrier();
            if (!started || player->lastError()) {
                std::fprintf(stderr, "sing-offline: preview failed (error %d)\n", player->lastError());
                result = 1;
            }
            *device = {std::string(), std::string()};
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
