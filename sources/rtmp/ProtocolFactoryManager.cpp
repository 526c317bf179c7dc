/*
 * Keeps two tables, from protocol type to factory and from chain name to factory. A chain name is
 * first resolved to a list of types by its factory, and CreateProtocolChain then has each type
 * spawned and links the results. The tables hold plain pointers and do not delete factories, so a
 * factory must be unregistered before it is destroyed.
 */
#include "ProtocolFactoryManager.h"

#include "BaseProtocol.h"
#include "BaseProtocolFactory.h"
#include "Logger.h"
#include "ProtocolTypes.h"

#include <map>

namespace {
std::map<uint64_t, BaseProtocolFactory *> &byProtocol() {
    static std::map<uint64_t, BaseProtocolFactory *> m;
    return m;
}
std::map<std::string, BaseProtocolFactory *> &byChain() {
    static std::map<std::string, BaseProtocolFactory *> m;
    return m;
}
} // namespace

bool ProtocolFactoryManager::RegisterProtocolFactory(BaseProtocolFactory *factory) {
    if (!factory)
        return false;
    // Both tables are checked before either is changed, so a refused factory leaves no entries
    // behind. Registering the same factory twice is refused too if it handles anything.
    for (uint64_t t : factory->HandledProtocols())
        if (byProtocol().count(t))
            return false;
    for (const auto &c : factory->HandledProtocolChains())
        if (byChain().count(c))
            return false;
    for (uint64_t t : factory->HandledProtocols())
        byProtocol()[t] = factory;
    for (const auto &c : factory->HandledProtocolChains())
        byChain()[c] = factory;
    return true;
}

bool ProtocolFactoryManager::UnRegisterProtocolFactory(BaseProtocolFactory *factory) {
    bool found = false;
    for (auto it = byProtocol().begin(); it != byProtocol().end();)
        if (it->second == factory) {
            // Continues from the iterator that erase returns, since the erased one is no longer
            // valid.
            it = byProtocol().erase(it);
            found = true;
        } else {
            ++it;
        }
    for (auto it = byChain().begin(); it != byChain().end();)
        if (it->second == factory)
            it = byChain().erase(it);
        else
            ++it;
    return found;
}

std::vector<uint64_t> ProtocolFactoryManager::ResolveProtocolChain(const std::string &name) {
    auto it = byChain().find(name);
    if (it == byChain().end()) {
        FATAL("chain %s not registered by any protocol factory", name.c_str());
        // An empty list is the failure result, and callers have to test for it.
        return {};
    }
    return it->second->ResolveProtocolChain(name);
}

BaseProtocol *ProtocolFactoryManager::CreateProtocolChain(const std::vector<uint64_t> &chain,
                                                          const Variant &parameters) {
    BaseProtocol *near = nullptr;
    // For the chain TCP, OR the TCP protocol is spawned first, OR is then set as its near
    // protocol, and OR is returned. An empty chain returns null.
    for (uint64_t type : chain) {
        auto it = byProtocol().find(type);
        BaseProtocol *p = it == byProtocol().end() ? nullptr : it->second->SpawnProtocol(type, parameters);
        if (!p) {
            FATAL("No factory can spawn protocol %s", TagToString(type).c_str());
            // A later link failed: the part already built is ended through its newest member. If
            // the first link fails there is nothing to end.
            if (near)
                near->EnqueueForDelete();
            return nullptr;
        }
        if (near)
            near->SetNearProtocol(p);
        near = p;
    }
    return near;
}
