// The codec setup a stream carries: the AAC audio specific config and the H.264 parameter sets,
// from which the sequence headers of an RTMP stream are made.
#pragma once

#include <cstdint>
#include <vector>

class StreamCapabilities {
public:
    // The AudioSpecificConfig bytes (at least two).
    bool InitAudioAAC(const uint8_t *config, uint32_t length);
    bool InitVideoH264(const uint8_t *sps, uint32_t spsLength, const uint8_t *pps, uint32_t ppsLength);
    // An AVCDecoderConfigurationRecord (the body of an AVC sequence header after its five bytes).
    bool InitVideoAVCConfig(const uint8_t *record, uint32_t length);
    void ClearAudio();
    void ClearVideo();

    uint64_t GetAudioCodecType() const { return _audioCodec; }
    uint64_t GetVideoCodecType() const { return _videoCodec; }
    const std::vector<uint8_t> &GetAACConfig() const { return _aacConfig; }
    uint32_t GetAudioSampleRate() const { return _sampleRate; }
    uint8_t GetAudioChannels() const { return _channels; }
    const std::vector<uint8_t> &GetSPS() const { return _sps; }
    const std::vector<uint8_t> &GetPPS() const { return _pps; }
    std::vector<uint8_t> GetAVCDecoderConfigurationRecord() const;
    // The picture size the SPS declares (after cropping); 0 x 0 when the SPS cannot be read or
    // declares a size outside 1..kMaxPictureSide on either side.
    uint32_t GetVideoWidth() const { return _width; }
    uint32_t GetVideoHeight() const { return _height; }

    static constexpr uint32_t kMaxPictureSide = 8192;
    // Reads the picture size from an SPS NAL unit (with its header byte); false for anything it
    // cannot read within `length` bytes or a size outside 1..kMaxPictureSide.
    static bool ReadSPSPictureSize(const uint8_t *sps, uint32_t length, uint32_t &width, uint32_t &height);

private:
    uint64_t _audioCodec = 0;
    uint64_t _videoCodec = 0;
    std::vector<uint8_t> _aacConfig;
    uint32_t _sampleRate = 0;
    uint8_t _channels = 0;
    std::vector<uint8_t> _sps, _pps;
    uint32_t _width = 0, _height = 0;
};
