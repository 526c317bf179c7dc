// An out stream that writes what its source plays into an FLV file, timestamps counted from the
// first tag.
#pragma once

#include "BaseOutStream.h"

#include <cstdio>
#include <functional>
#include <string>

class Variant;

class FlvFileStream : public BaseOutStream {
public:
    FlvFileStream(BaseProtocol *protocol, const std::string &name);
    ~FlvFileStream() override;
    bool Open(const std::string &path);
    bool FeedData(const uint8_t *pData, uint32_t dataLength, uint32_t processedLength, uint32_t totalLength,
                  double pts, double dts, bool isAudio) override;
    // Writes a script tag (onMetaData and the like).
    bool WriteData(const Variant &parameters, double dts);
    bool Close();
    uint32_t MediaTags() const { return _mediaTags; }
    // Called after each audio or video tag is written.
    void SetMediaTagWritten(std::function<void()> written) { _written = std::move(written); }

private:
    bool WriteTag(uint8_t type, const uint8_t *data, uint32_t length, double dts);
    std::FILE *_file = nullptr;
    double _base = -1;
    uint32_t _mediaTags = 0;
    std::function<void()> _written;
};
