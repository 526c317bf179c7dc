// The layer's own protocols: TCP and outbound RTMP, and the "outboundRtmp" chain of the two.
#pragma once

#include "BaseProtocolFactory.h"

class DefaultProtocolFactory : public BaseProtocolFactory {
public:
    std::vector<uint64_t> HandledProtocols() override;
    std::vector<std::string> HandledProtocolChains() override;
    std::vector<uint64_t> ResolveProtocolChain(const std::string &name) override;
    BaseProtocol *SpawnProtocol(uint64_t type, const Variant &parameters) override;
};
