// Feeds arbitrary bytes as the server's side of a connection after the handshake, in two reads
// (the first byte picks the split), with a playing stream in slot 1 and a createStream awaiting
// its answer. The connection must survive or end with a reason; nothing may crash or leak.
#include "BaseClientApplication.h"
#include "BaseRTMPAppProtocolHandler.h"
#include "BaseRTMPProtocol.h"
#include "InNetRTMPStream.h"
#include "ProtocolManager.h"
#include "ProtocolTypes.h"
#include "RTMPMessageFactory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
class FuzzProtocol : public BaseRTMPProtocol {
public:
    FuzzProtocol() : BaseRTMPProtocol(MakeTag("FR")) {}

protected:
    bool PerformHandshake(IOBuffer &) override {
        SetHandshakeCompleted();
        return true;
    }
};

class FuzzHandler : public BaseRTMPAppProtocolHandler {
public:
    FuzzHandler() : BaseRTMPAppProtocolHandler(Variant()) {}
    bool ProcessInvokeOnStatus(BaseRTMPProtocol *p, Variant &request) override {
        (void)request.ToString();
        return true;
    }
};

Variant appConfig() {
    Variant c;
    c["name"] = "fuzz";
    return c;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static FuzzHandler handler;
    static BaseClientApplication app(appConfig());
    static bool once = [] {
        app.RegisterAppProtocolHandler(MakeTag("FR"), &handler);
        return true;
    }();
    (void)once;
    auto *protocol = new FuzzProtocol();
    protocol->SetApplication(&app);
    IOBuffer in;
    protocol->SignalInputData(in);
    protocol->CreateNeutralStream(1);
    protocol->CreateINS(5, 1, "played");
    Variant create = RTMPMessageFactory::GetInvokeCreateStream();
    handler.SendRTMPMessage(protocol, create, true);
    size_t split = size > 0 ? data[0] % (size + 1) : 0;
    in.ReadFromBuffer(data, uint32_t(split));
    bool ok = protocol->SignalInputData(in);
    if (ok && !protocol->IsEnqueueForDelete()) {
        in.ReadFromBuffer(data + split, uint32_t(size - split));
        ok = protocol->SignalInputData(in);
    }
    if (!ok && protocol->GetLastError().empty())
        std::abort(); // a failure must say why
    delete protocol;
    ProtocolManager::CleanupDeadProtocols();
    return 0;
}
