/*
 * Fetches the signalling address, port and signature for one room. Set rid before
 * getLiveServerUrl(), because the request step reads it from the model; the parse step writes its
 * results to the same object.
 */
#include "LiveServer.h"

#include "BaseAPI.h"
#include "KURL.h"
#include "ModelSupport.h"
#include "ParserItem.h"

LiveServer::LiveServer(QObject *parent) : RequestObj(parent) { installRow(); }

void LiveServer::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("LiveServer"),
        [](ParseArgs &args) {
            if (args.key != QLatin1String("content.live.sigserver"))
                return;
            ModelSupport::setIfSet(args.request->getParameter, QStringLiteral("rid"), static_cast<LiveServer *>(args.model)->rid);
            ModelSupport::addAuth(args);
        },
        [](ParseArgs &args) {
            auto *self = static_cast<LiveServer *>(args.model);
            const fnd::Value r = args.dict.dictionaryForKey(QStringLiteral("result"));
            // All three are assigned whenever this step runs, so values from an earlier reply do
            // not outlive one that lacks them.
            self->address = r.QVMStringForKey("addr");
            self->port = r.QVMStringForKey("port");
            self->sig = r.QVMStringForKey("livesig");
        });
    Q_UNUSED(installed);
}

void LiveServer::getLiveServerUrl() { doAPI(QStringLiteral("content.live.sigserver")); }
