/*
 * Writes FLV data to disk: Open puts down the file header, FeedData turns media into audio or
 * video tags, and WriteData turns script values into a script tag. Both go through WriteTag, which
 * needs the file Open made and returns false without it.
 */
#include "FlvFileStream.h"

#include "AMF0Serializer.h"
#include "IOBuffer.h"
#include "ProtocolTypes.h"
#include "Variant.h"

FlvFileStream::FlvFileStream(BaseProtocol *protocol, const std::string &name)
    : BaseOutStream(protocol, ST_OUT_LOCAL, name) {}

FlvFileStream::~FlvFileStream() { Close(); }

bool FlvFileStream::Open(const std::string &path) {
    _file = std::fopen(path.c_str(), "wb");
    if (!_file)
        return false;
    // Flag byte 5 announces audio (4) and video (1), 9 is the header's length, and the last four
    // zeros are the size of the tag before the first.
    const uint8_t header[13] = {'F', 'L', 'V', 1, 5, 0, 0, 0, 9, 0, 0, 0, 0};
    return std::fwrite(header, 1, sizeof header, _file) == sizeof header;
}

bool FlvFileStream::Close() {
    if (!_file)
        return true;
    bool ok = std::fclose(_file) == 0;
    _file = nullptr;
    return ok;
}

bool FlvFileStream::WriteTag(uint8_t type, const uint8_t *data, uint32_t length, double dts) {
    if (!_file || length > 0xFFFFFF)
        return false;
    if (_base < 0 && dts >= 0)
        _base = dts;
    // With a first media dts of 5000, a tag at 5040 gets 40; earlier times give 0.
    uint32_t ts = dts > _base && _base >= 0 ? uint32_t(dts - _base) : 0;
    IOBuffer b;
    b.ReadFromByte(type);
    b.WriteU24BE(length);
    b.WriteU24BE(ts & 0xFFFFFF);
    b.ReadFromByte(uint8_t(ts >> 24));
    b.WriteU24BE(0);
    b.ReadFromBuffer(data, length);
    // The trailing size includes the 11-byte tag header: 100 data bytes give 111.
    b.WriteU32BE(length + 11);
    return std::fwrite(b.GetPointer(), 1, b.GetAvailableBytesCount(), _file) == b.GetAvailableBytesCount();
}

bool FlvFileStream::FeedData(const uint8_t *pData, uint32_t dataLength, uint32_t processedLength,
                             uint32_t totalLength, double pts, double dts, bool isAudio) {
    if (!WriteTag(isAudio ? 8 : 9, pData, dataLength, dts))
        return false;
    ++_mediaTags;
    if (_written)
        _written();
    return true;
}

bool FlvFileStream::WriteData(const Variant &parameters, double dts) {
    IOBuffer b;
    for (uint32_t i = 0; i < parameters.MapDenseSize(); ++i)
        if (!AMF0Serializer::Write(b, parameters[i]))
            return false;
    // Passing -1 before any media gives the tag time 0 and leaves the base for the first media tag
    // to set.
    return WriteTag(18, b.GetPointer(), b.GetAvailableBytesCount(), _base < 0 ? -1 : dts);
}
