// Every live protocol by id, and the ones queued for deletion. Dead protocols stay valid until
// CleanupDeadProtocols, so a pass can still inspect them (the client's keep-alive check does).
#pragma once

#include <cstdint>
#include <map>

class BaseProtocol;

class ProtocolManager {
public:
    static void RegisterProtocol(BaseProtocol *protocol);
    static void UnRegisterProtocol(BaseProtocol *protocol);
    static void EnqueueForDelete(BaseProtocol *protocol);
    static uint32_t CleanupDeadProtocols();
    static void Shutdown(); // ends every protocol and deletes them all
    static BaseProtocol *GetProtocol(uint32_t id, bool includeDeadProtocols = false);
    static const std::map<uint32_t, BaseProtocol *> &GetActiveProtocols();
    static const std::map<uint32_t, BaseProtocol *> &GetDeadProtocols();
};
