/*
 * Adds the session's "sig" field as a header to a request whose scheme, host and port match the
 * API host, and leaves other requests unchanged.
 */
#include "DownloadSigning.h"

#include "ApiConfig.h"
#include "BaseAPI.h"
#include "Session.h"

#include <QNetworkRequest>
#include <QUrl>

namespace {

// Fills in the default port, so that an https address without a port equals the same one with
// :443.
int portOf(const QUrl &url) {
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

}  // namespace

void DownloadSigning::sign(QNetworkRequest &request) {
    const QUrl api(ApiConfig::apiHost());
    const QUrl url = request.url();
    if (!api.isValid() || url.scheme() != api.scheme() || url.host().compare(api.host(), Qt::CaseInsensitive) != 0 ||
        portOf(url) != portOf(api))
        return;
    Session *session = Session::sharedSessionIfMade();
    BaseAPI *songApi = session ? session->songAPI() : nullptr;
    const QString token = songApi ? songApi->authParam().QVMStringForKey(QStringLiteral("sig")) : QString();
    if (token.isEmpty())
        return;
    request.setRawHeader(kHeader, token.toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
}
