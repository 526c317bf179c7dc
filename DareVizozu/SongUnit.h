#pragma once
// One input slot of a player: its song, the open file (or device-library reader), its voice
// effect and its length. The effect pointer is read by the render thread and the pool threads
// (counted in `effectUsers` while they use it); the control side swaps it and frees the old one
// only once no user holds it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class Effect;
class EngineSong;
namespace media {
class AudioFile;
}

struct SongUnit {
    std::shared_ptr<EngineSong> song;
    std::unique_ptr<media::AudioFile> file;
    std::atomic<Effect *> effect{nullptr};
    std::shared_ptr<Effect> effectHold;   // keeps `effect` alive (control side)
    std::atomic<int> effectUsers{0};
    std::atomic<bool> effectEnable{false};
    bool isRecord = false;
    std::atomic<std::int64_t> totalSize{0};
    double sampleRate = 44100;
    bool isSilence = false;
    // Device-library reader: the item decoded to 16-bit interleaved stereo at the graph rate.
    std::unique_ptr<media::AudioFile> assetReader;
    std::vector<std::int16_t> remainBuf;   // decode scratch of the reader
};
