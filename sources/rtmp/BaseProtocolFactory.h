// Makes protocols by type and knows which chains of types named stacks consist of.
#pragma once

#include "Variant.h"

#include <cstdint>
#include <string>
#include <vector>

class BaseProtocol;

class BaseProtocolFactory {
public:
    BaseProtocolFactory();
    virtual ~BaseProtocolFactory();
    uint32_t GetId() const { return _id; }
    virtual std::vector<uint64_t> HandledProtocols() = 0;
    virtual std::vector<std::string> HandledProtocolChains() = 0;
    // Far end first: {PT_TCP, PT_OUTBOUND_RTMP}.
    virtual std::vector<uint64_t> ResolveProtocolChain(const std::string &name) = 0;
    virtual BaseProtocol *SpawnProtocol(uint64_t type, const Variant &parameters) = 0;

private:
    uint32_t _id;
};
