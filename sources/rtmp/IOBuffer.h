// A growable byte buffer with a read cursor: bytes are appended at the end and consumed from the
// front. Reads never run past what has arrived.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IOBuffer {
public:
    const uint8_t *GetPointer() const { return _data.data() + _consumed; }
    uint32_t GetAvailableBytesCount() const { return uint32_t(_data.size() - _consumed); }
    void ReadFromBuffer(const void *data, uint32_t size);
    void ReadFromByte(uint8_t byte);
    void ReadFromString(const std::string &s);
    void ReadFromRepeat(uint8_t byte, uint32_t count);
    void WriteU16BE(uint16_t v);
    void WriteU24BE(uint32_t v);
    void WriteU32BE(uint32_t v);
    void WriteU32LE(uint32_t v);
    void WriteDouble(double v);
    // Drops bytes from the front; false (and nothing dropped) when fewer are available.
    bool Ignore(uint32_t size);
    void IgnoreAll();

private:
    void Compact();
    std::vector<uint8_t> _data;
    size_t _consumed = 0;
};

// Big-endian readers over raw bytes; callers check lengths first.
inline uint16_t ReadU16BE(const uint8_t *p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t ReadU24BE(const uint8_t *p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }
inline uint32_t ReadU32BE(const uint8_t *p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline uint32_t ReadU32LE(const uint8_t *p) {
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}
