// The registered protocol factories: resolves chain names and builds stacks.
#pragma once

#include "Variant.h"

#include <cstdint>
#include <string>
#include <vector>

class BaseProtocol;
class BaseProtocolFactory;

class ProtocolFactoryManager {
public:
    // False when another factory already handles one of its protocols or chains.
    static bool RegisterProtocolFactory(BaseProtocolFactory *factory);
    static bool UnRegisterProtocolFactory(BaseProtocolFactory *factory);
    static std::vector<uint64_t> ResolveProtocolChain(const std::string &name);
    // Builds the stack far end first and returns its near end, or null (nothing left behind).
    static BaseProtocol *CreateProtocolChain(const std::vector<uint64_t> &chain, const Variant &parameters);
};
