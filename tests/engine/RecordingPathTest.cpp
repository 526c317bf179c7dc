// The engine's core on the file-backed device, with real threads, as a recording uses it: the
// accompaniment is read from a WAV file by a pool writer thread, the microphone comes from a WAV
// file, the voice goes through a record pool to a reader thread that writes "record.caf", and
// the speaker output is written to a WAV file. What was heard is exactly accompaniment plus
// voice, and the dry voice file holds the microphone (both one device buffer late: the device
// hands over what it captured during the buffer before).

#include "AudioFile.h"
#include "AudioGraphEx.h"
#include "AudioNodeEx.h"
#include "AudioProcessPool.h"
#include "AudioSession.h"
#include "FileSoundDevice.h"
#include "SampleFormat.h"
#include "WavFile.h"

#include "TestSupport.h"

#include <QByteArray>
#include "RunProgram.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Recorder {
    AudioProcessPool preview{0.5};
    AudioProcessPool record{0.5};
    std::unique_ptr<media::AudioFile> song;
    std::unique_ptr<media::AudioFile> voice;
    std::uint64_t voiceWritten = 0;

    static int accompaniment(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *, std::uint32_t bus,
                             std::uint32_t frames, media::AudioBufferList *io) {
        std::uint32_t got = 0;
        if (poolReadFrames(&static_cast<Recorder *>(ref)->preview, int(bus), frames, io, &got) != 0)
            *flags |= media::kRenderOutputIsSilence;
        return 0;
    }
    static int mic(void *ref, std::uint32_t *, const media::AudioTimeStamp *, std::uint32_t, std::uint32_t frames,
                   media::AudioBufferList *io) {
        std::uint32_t took = 0;
        poolWriteFrames(&static_cast<Recorder *>(ref)->record, 0, frames, io, &took);
        return 0;
    }
};

std::vector<std::int16_t> chirp(std::size_t frames, double base, double amplitude) {
    std::vector<std::int16_t> v(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        double t = double(i) / 44100.0;
        v[2 * i] = std::int16_t(std::lround(amplitude * 32767 * std::sin(2 * M_PI * (base + 150 * t) * t)));
        v[2 * i + 1] = std::int16_t(std::lround(amplitude * 32767 * std::sin(2 * M_PI * (base * 1.5 + 90 * t) * t)));
    }
    return v;
}

TEST(RecordingPathTest, SpeakerHearsTheMixAndTheVoiceFileHoldsTheMicrophone) {
    const QString dir = sv::test::tempDir();
    const std::string songPath = (dir + "/song.wav").toStdString(), micPath = (dir + "/mic.wav").toStdString(),
                      speakerPath = (dir + "/speaker.wav").toStdString(), voicePath = (dir + "/record.caf").toStdString();
    const std::size_t frames = 88200;   // 2 s
    auto song = chirp(frames, 300, 0.3), mic = chirp(frames, 500, 0.25);
    ASSERT_TRUE(media::WavFile::write(songPath, song.data(), frames, 2, 44100));
    ASSERT_TRUE(media::WavFile::write(micPath, mic.data(), frames, 2, 44100));

    Recorder rec;
    ASSERT_EQ(media::AudioFile::openURL(songPath, &rec.song), 0);
    ASSERT_EQ(rec.song->setClientDataFormat(engine::clientFormat(44100)), 0);
    ASSERT_EQ(media::AudioFile::createWithURL(voicePath, media::AudioFile::kFileCAF, engine::voiceFileFormat(), &rec.voice), 0);
    ASSERT_EQ(rec.voice->setClientDataFormat(engine::clientFormat(44100)), 0);

    PoolCallback preview;
    preview.callbackRef = &rec;
    preview.transType = 1;
    preview.getBusCount = [](void *) { return 1; };
    preview.getTotalSize = [](void *ref, int) { return std::uint64_t(static_cast<Recorder *>(ref)->song->fileLengthFrames()); };
    preview.isOn = [](void *, int bus) { return bus == 0; };
    preview.transData = [](void *ref, int, std::uint32_t *n, media::AudioBufferList *list, std::int64_t *) {
        return static_cast<Recorder *>(ref)->song->read(n, list);
    };
    PoolCallback voice;
    voice.callbackRef = &rec;
    voice.transType = 0;
    voice.getBusCount = [](void *) { return 1; };
    voice.isOn = [](void *, int bus) { return bus == 0; };
    voice.transData = [](void *ref, int, std::uint32_t *n, media::AudioBufferList *list, std::int64_t *) {
        auto *self = static_cast<Recorder *>(ref);
        self->voiceWritten += *n;
        return self->voice->write(*n, list);
    };
    rec.preview.setCallback(preview);
    rec.record.setCallback(voice);

    media::FileSoundDevice *device = nullptr;
    media::AudioSession::shared().reset();
    media::AudioSession::shared().setDeviceFactory([&] {
        auto d = std::make_unique<media::FileSoundDevice>(micPath, speakerPath, 2.0);   // twice real time
        d->setFrameLimit(frames);
        device = d.get();
        return std::unique_ptr<media::SoundDevice>(std::move(d));
    });
    auto graph = AudioGraphEx::initWithMicMixerEQSpeaker(engine::clientFormat(44100), {&Recorder::accompaniment, &rec},
                                                         {&Recorder::mic, &rec});
    rec.preview.start();
    rec.record.start();
    graph->start();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->waitForFrames(frames, 30.0));
    graph->stop();
    rec.record.stop();   // the reader writes what is buffered, padded to a whole block
    rec.preview.stop();
    ASSERT_EQ(rec.voice->close(), 0);
    media::AudioSession::shared().reset();

    // The speaker heard accompaniment + voice, sample for sample.
    const std::size_t late = 2 * std::size_t(media::AudioSession::shared().framesPerBuffer());   // samples
    std::vector<std::int16_t> heard;
    int channels = 0, rate = 0;
    ASSERT_TRUE(media::WavFile::read(speakerPath, &heard, &channels, &rate));
    ASSERT_EQ(heard.size(), frames * 2);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < heard.size(); ++i)
        if (heard[i] != song[i] + (i >= late ? mic[i - late] : 0)) ++wrong;
    EXPECT_EQ(wrong, 0u);

    // The dry voice: whole pool blocks, IMA4 at 44100 Hz stereo, the microphone from one buffer on.
    EXPECT_EQ(rec.voiceWritten % 22528, 0u);
    EXPECT_GE(rec.voiceWritten, frames);
    QByteArray probed;
    ASSERT_EQ(sv::test::runProgram("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels",
                                               "-of", "csv=p=0", QString::fromStdString(voicePath)}, &probed), 0);
    EXPECT_EQ(probed.trimmed(), QByteArray("adpcm_ima_qt,44100,2"));
    std::unique_ptr<media::AudioFile> back;
    ASSERT_EQ(media::AudioFile::openURL(voicePath, &back), 0);
    ASSERT_EQ(back->setClientDataFormat(media::AudioStreamFormat::int16Interleaved(44100)), 0);
    std::vector<std::int16_t> decoded(frames * 2);
    media::AudioBufferList list;
    list.numberBuffers = 1;
    list.buffers[0] = {2, std::uint32_t(decoded.size() * 2), decoded.data()};
    std::uint32_t n = std::uint32_t(frames);
    ASSERT_EQ(back->read(&n, &list), 0);
    ASSERT_EQ(n, frames);
    double err = 0, ref = 0;
    for (std::size_t i = late; i < decoded.size(); ++i) {
        err += std::pow(double(decoded[i]) - mic[i - late], 2);
        ref += std::pow(double(mic[i - late]), 2);
    }
    EXPECT_LT(err / ref, 0.01);   // IMA4 is lossy; one frame off would be far worse
}

}  // namespace
