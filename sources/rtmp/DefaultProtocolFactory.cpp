/*
 * Turns the outbound RTMP chain name into its list of protocol types, TCP first, and creates the
 * protocol object for one type at a time.
 */
#include "DefaultProtocolFactory.h"

#include "OutboundRTMPProtocol.h"
#include "ProtocolTypes.h"
#include "TCPProtocol.h"

std::vector<uint64_t> DefaultProtocolFactory::HandledProtocols() { return {PT_TCP, PT_OUTBOUND_RTMP}; }

std::vector<std::string> DefaultProtocolFactory::HandledProtocolChains() { return {CONF_PROTOCOL_OUTBOUND_RTMP}; }

std::vector<uint64_t> DefaultProtocolFactory::ResolveProtocolChain(const std::string &name) {
    if (name == CONF_PROTOCOL_OUTBOUND_RTMP)
        return {PT_TCP, PT_OUTBOUND_RTMP};
    return {};
}

BaseProtocol *DefaultProtocolFactory::SpawnProtocol(uint64_t type, const Variant &parameters) {
    BaseProtocol *p = nullptr;
    if (type == PT_TCP)
        p = new TCPProtocol();
    else if (type == PT_OUTBOUND_RTMP)
        p = new OutboundRTMPProtocol();
    // A protocol that refuses its parameters goes to EnqueueForDelete instead of being deleted
    // here; the caller gets null, as for an unknown type.
    if (p && !p->Initialize(parameters)) {
        p->EnqueueForDelete();
        return nullptr;
    }
    return p;
}
