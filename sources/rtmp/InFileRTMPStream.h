// A local source for a publishing stream: it carries the codec setup (capabilities) from which the
// out stream makes its sequence headers; the media itself is fed to the out stream directly.
#pragma once

#include "BaseInStream.h"
#include "StreamCapabilities.h"

class InFileRTMPStream : public BaseInStream {
public:
    InFileRTMPStream(BaseProtocol *protocol, const std::string &name);
    StreamCapabilities *GetCapabilities() override { return &_capabilities; }

protected:
    StreamCapabilities _capabilities;
};
