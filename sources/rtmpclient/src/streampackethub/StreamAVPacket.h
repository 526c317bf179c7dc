// One media packet of the hub: type, times in milliseconds, flags and a shared payload. A plain
// value owned by whoever made it; queues keep their own copies that share the payload.
#pragma once

#include "RefClass.h"

#include <cstdint>

namespace app_rtmpclient {

class StreamAVPacket {
public:
    // The payload: a number of byte buffers, each with its size. Written by its creator before the
    // first packet carrying it is pushed, read-only afterwards.
    class AVData : public RefClass {
    public:
        AVData() = default;
        explicit AVData(const AVData &other);   // deep copy
        ~AVData() override;

        static AVData *alloc();
        AVData *self() override { return this; }
        AVData *retain() override {
            RefClass::retain();
            return this;
        }

        // Allocates `count` buffers (contents not cleared); a count or size below 0 makes none.
        bool init(int32_t count, int32_t size);
        bool init(int32_t count, const int32_t *sizes);

        int32_t count() const { return _count; }
        uint8_t *data(int32_t i, int32_t *size = nullptr) const;
        int32_t size(int32_t i) const;
        // 0 when `length` bytes fit into buffer i and were copied, else -1 and nothing copied.
        int32_t write(int32_t i, const void *bytes, int32_t length);

    private:
        void clear();

        int32_t _count = 0;
        uint8_t **_buffers = nullptr;
        int32_t *_sizes = nullptr;
    };

    explicit StreamAVPacket(int32_t type = 0);
    ~StreamAVPacket();
    StreamAVPacket(const StreamAVPacket &) = delete;
    StreamAVPacket &operator=(const StreamAVPacket &) = delete;

    void setType(int32_t type) { _type = type; }
    int32_t type() const { return _type; }
    void setPts(double ms) { _pts = ms; }
    double pts() const { return _pts; }
    void setDts(double ms) { _dts = ms; }
    double dts() const { return _dts; }
    void setCompositionOffset(double ms) { _compositionOffset = ms; }
    double compositionOffset() const { return _compositionOffset; }
    void setDuration(double ms) { _duration = ms; }
    double duration() const { return _duration; }
    void setHeader(bool header) { _header = header; }
    bool isHeader() const { return _header; }
    void setKeyFrame(bool key) { _keyFrame = key; }
    bool isKeyFrame() const { return _keyFrame; }

    // Releases the current payload; then keeps `data` with one more reference, or (copy) a deep
    // copy of it.
    void setData(AVData *data, bool copy);
    AVData *data() const { return _data; }

    void reset();   // times (but the duration) and flags cleared, payload released; type kept
    void copyFrom(const StreamAVPacket &other);   // shares the payload; the duration is not copied
    bool isEmpty() const;

private:
    int32_t _type;
    double _pts = 0, _dts = 0, _compositionOffset = 0, _duration = 0;
    AVData *_data = nullptr;
    bool _header = false, _keyFrame = false;
};

}  // namespace app_rtmpclient
