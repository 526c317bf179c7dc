/*
 * Supplies only the stream's type tag and name to BaseInStream.
 */
#include "InFileRTMPStream.h"

#include "ProtocolTypes.h"

InFileRTMPStream::InFileRTMPStream(BaseProtocol *protocol, const std::string &name)
    : BaseInStream(protocol, ST_IN_FILE_RTMP, name) {}
