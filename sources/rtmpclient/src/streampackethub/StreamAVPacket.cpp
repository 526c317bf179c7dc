/*
 * Holds media payloads as reference-counted sets of buffers, and the packets that point at them. A
 * payload is made with alloc, sized with init, filled with write and handed to a packet through
 * setData; the packet takes its own reference, so the maker still releases the one from alloc.
 * Resetting or destroying a packet drops its reference, and the payload lives on while another
 * packet shares it.
 */
#include "StreamAVPacket.h"

#include <cstring>
#include <memory>

namespace app_rtmpclient {

StreamAVPacket::AVData::AVData(const AVData &other) : RefClass() {
    if (other._count <= 0)
        return;
    _count = other._count;
    // The pointers start as null, so a buffer of size 0 stays null and clear can still pass it to
    // delete[].
    _buffers = new uint8_t *[size_t(_count)]();
    _sizes = new int32_t[size_t(_count)];
    for (int32_t i = 0; i < _count; ++i) {
        _sizes[i] = other._sizes[i];
        if (_sizes[i] > 0) {
            _buffers[i] = new uint8_t[size_t(_sizes[i])];
            std::memcpy(_buffers[i], other._buffers[i], size_t(_sizes[i]));
        }
    }
}

StreamAVPacket::AVData::~AVData() { clear(); }

StreamAVPacket::AVData *StreamAVPacket::AVData::alloc() {
    auto *d = new AVData;
    d->retain();
    return d;
}

void StreamAVPacket::AVData::clear() {
    for (int32_t i = 0; i < _count; ++i)
        delete[] _buffers[i];
    delete[] _buffers;
    delete[] _sizes;
    _buffers = nullptr;
    _sizes = nullptr;
    _count = 0;
}

bool StreamAVPacket::AVData::init(int32_t count, int32_t size) {
    // A count of 0 is a valid way to empty the payload; negative values fail, but the old buffers
    // are gone either way.
    if (count <= 0 || size < 0) {
        clear();
        return count == 0;
    }
    std::unique_ptr<int32_t[]> sizes(new int32_t[size_t(count)]);
    for (int32_t i = 0; i < count; ++i)
        sizes[i] = size;
    return init(count, sizes.get());
}

bool StreamAVPacket::AVData::init(int32_t count, const int32_t *sizes) {
    clear();
    if (count <= 0 || !sizes)
        return count == 0;
    for (int32_t i = 0; i < count; ++i)
        if (sizes[i] < 0)
            return false;
    _count = count;
    _buffers = new uint8_t *[size_t(count)]();
    _sizes = new int32_t[size_t(count)];
    for (int32_t i = 0; i < count; ++i) {
        _sizes[i] = sizes[i];
        if (sizes[i] > 0)
            _buffers[i] = new uint8_t[size_t(sizes[i])];
    }
    return true;
}

uint8_t *StreamAVPacket::AVData::data(int32_t i, int32_t *size) const {
    if (i < 0 || i >= _count) {
        if (size)
            *size = 0;
        return nullptr;
    }
    if (size)
        *size = _sizes[i];
    return _buffers[i];
}

int32_t StreamAVPacket::AVData::size(int32_t i) const { return i >= 0 && i < _count ? _sizes[i] : 0; }

int32_t StreamAVPacket::AVData::write(int32_t i, const void *bytes, int32_t length) {
    if (i < 0 || i >= _count || length < 0 || length > _sizes[i] || (length > 0 && !bytes))
        return -1;
    if (length > 0)
        std::memcpy(_buffers[i], bytes, size_t(length));
    return 0;
}

StreamAVPacket::StreamAVPacket(int32_t type) : _type(type) {}

StreamAVPacket::~StreamAVPacket() {
    if (_data)
        _data->release();
}

void StreamAVPacket::setData(AVData *data, bool copy) {
    if (_data)
        _data->release();
    _data = nullptr;
    if (!data)
        return;
    if (copy) {
        // The deep copy starts at count 0, so the retain below gives this packet its reference.
        _data = new AVData(*data);
        _data->retain();
    } else {
        _data = data->retain();
    }
}

void StreamAVPacket::reset() {
    _pts = _dts = _compositionOffset = 0;
    _header = _keyFrame = false;
    setData(nullptr, false);
}

void StreamAVPacket::copyFrom(const StreamAVPacket &other) {
    // Without this test reset would drop the very payload that is to be shared.
    if (&other == this)
        return;
    reset();
    _type = other._type;
    _pts = other._pts;
    _dts = other._dts;
    _compositionOffset = other._compositionOffset;
    _header = other._header;
    _keyFrame = other._keyFrame;
    setData(other._data, false);
}

// Only buffer 0 decides: a packet whose first buffer has no bytes counts as empty whatever the
// others hold.
bool StreamAVPacket::isEmpty() const { return !_data || _data->size(0) <= 0; }

}  // namespace app_rtmpclient
