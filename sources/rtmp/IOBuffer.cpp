/*
 * Appends bytes at the end of a vector and consumes them from the front by advancing a cursor,
 * reclaiming the space only now and then. The Write methods lay numbers out byte by byte, whatever
 * the host's byte order. Appending or consuming may move the data, so a pointer from GetPointer
 * must be fetched again afterwards.
 */
#include "IOBuffer.h"

#include <cstring>

void IOBuffer::ReadFromBuffer(const void *data, uint32_t size) {
    if (size == 0)
        return;
    const auto *p = static_cast<const uint8_t *>(data);
    _data.insert(_data.end(), p, p + size);
}

void IOBuffer::ReadFromByte(uint8_t byte) { _data.push_back(byte); }
void IOBuffer::ReadFromString(const std::string &s) { ReadFromBuffer(s.data(), uint32_t(s.size())); }
void IOBuffer::ReadFromRepeat(uint8_t byte, uint32_t count) { _data.insert(_data.end(), count, byte); }

void IOBuffer::WriteU16BE(uint16_t v) {
    uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    ReadFromBuffer(b, 2);
}

void IOBuffer::WriteU24BE(uint32_t v) {
    uint8_t b[3] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    ReadFromBuffer(b, 3);
}

void IOBuffer::WriteU32BE(uint32_t v) {
    uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    ReadFromBuffer(b, 4);
}

void IOBuffer::WriteU32LE(uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    ReadFromBuffer(b, 4);
}

void IOBuffer::WriteDouble(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(bits >> (56 - 8 * i));
    ReadFromBuffer(b, 8);
}

bool IOBuffer::Ignore(uint32_t size) {
    if (size > GetAvailableBytesCount())
        return false;
    _consumed += size;
    Compact();
    return true;
}

void IOBuffer::IgnoreAll() {
    _data.clear();
    _consumed = 0;
}

void IOBuffer::Compact() {
    if (_consumed == _data.size()) {
        _data.clear();
        _consumed = 0;
    } else if (_consumed > 65536 && _consumed * 2 > _data.size()) {
        // Erasing shifts the remaining bytes down, so it waits until the consumed part is large
        // and over half the vector: 70000 of 100000 triggers it, 70000 of 200000 does not.
        _data.erase(_data.begin(), _data.begin() + long(_consumed));
        _consumed = 0;
    }
}
