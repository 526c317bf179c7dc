/*
 * Loads the API settings on first use and keeps them in one shared record, guarded by a mutex,
 * until reload empties it.
 */
#include "ApiConfig.h"

#include "Files.h"
#include "Paths.h"
#include "Value.h"

#include <mutex>

namespace {
struct Config {
    bool loaded = false;
    QString appKey, appSecret, host;
};
std::mutex g_mutex;
Config g_config;

// The first non-empty host wins: the environment, then the plist, then the local address. A
// changed file or variable is not noticed until reload.
const Config &config() {
    std::lock_guard lock(g_mutex);
    if (!g_config.loaded) {
        const fnd::Value api = fnd::Value::fromPlist(fnd::files::readAll(fnd::paths::bundleFile("api_config.plist")));
        g_config.appKey = api.QVMStringForKey("app_key");
        g_config.appSecret = api.QVMStringForKey("app_secret");
        QString host = qEnvironmentVariable("SV_API_HOST").trimmed();
        if (host.isEmpty()) {
            const fnd::Value urls =
                fnd::Value::fromPlist(fnd::files::readAll(fnd::paths::bundleFile("url_config.plist")));
            host = urls.QVMStringForKey("host");
        }
        if (host.isEmpty())
            host = QStringLiteral("http://127.0.0.1:8642");
        while (host.endsWith('/'))
            host.chop(1);
        g_config.host = host;
        g_config.loaded = true;
    }
    return g_config;
}
}  // namespace

QString ApiConfig::appKey() { return config().appKey; }
QString ApiConfig::appSecret() { return config().appSecret; }
QString ApiConfig::apiHost() { return config().host; }

void ApiConfig::reload() {
    std::lock_guard lock(g_mutex);
    g_config = Config();
}
