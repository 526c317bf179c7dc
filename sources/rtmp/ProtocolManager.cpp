/*
 * Holds protocols in two maps by id: active ones, and dead ones waiting to be deleted.
 * EnqueueForDelete only moves an entry from the first to the second, so a protocol can be ended
 * while its own code is still running; CleanupDeadProtocols frees it later. The maps have no lock,
 * so all calls belong on one thread.
 */
#include "ProtocolManager.h"

#include "BaseProtocol.h"

namespace {
std::map<uint32_t, BaseProtocol *> &active() {
    static std::map<uint32_t, BaseProtocol *> m;
    return m;
}
std::map<uint32_t, BaseProtocol *> &dead() {
    static std::map<uint32_t, BaseProtocol *> m;
    return m;
}
} // namespace

void ProtocolManager::RegisterProtocol(BaseProtocol *protocol) { active()[protocol->GetId()] = protocol; }

void ProtocolManager::UnRegisterProtocol(BaseProtocol *protocol) {
    active().erase(protocol->GetId());
    dead().erase(protocol->GetId());
}

void ProtocolManager::EnqueueForDelete(BaseProtocol *protocol) {
    active().erase(protocol->GetId());
    // Keyed by id, so queuing a protocol again does not lead to a second delete.
    dead()[protocol->GetId()] = protocol;
}

uint32_t ProtocolManager::CleanupDeadProtocols() {
    uint32_t count = 0;
    // Deleting one protocol can queue others (its stack), so take them one at a time.
    while (!dead().empty()) {
        BaseProtocol *p = dead().begin()->second;
        // Removed before the calls below, which may themselves change the map.
        dead().erase(dead().begin());
        p->ReleaseResources();
        delete p;
        ++count;
    }
    return count;
}

void ProtocolManager::Shutdown() {
    // Ends only if the protocol's EnqueueForDelete takes it out of the active map, as the
    // manager's own does. The first entry is looked up afresh each time because ending one may
    // remove others.
    while (!active().empty())
        active().begin()->second->EnqueueForDelete();
    CleanupDeadProtocols();
}

BaseProtocol *ProtocolManager::GetProtocol(uint32_t id, bool includeDeadProtocols) {
    if (auto it = active().find(id); it != active().end())
        return it->second;
    // Dead protocols are found only on request; otherwise a queued id gives null, like an unknown
    // one.
    if (includeDeadProtocols)
        if (auto it = dead().find(id); it != dead().end())
            return it->second;
    return nullptr;
}

const std::map<uint32_t, BaseProtocol *> &ProtocolManager::GetActiveProtocols() { return active(); }
const std::map<uint32_t, BaseProtocol *> &ProtocolManager::GetDeadProtocols() { return dead(); }
