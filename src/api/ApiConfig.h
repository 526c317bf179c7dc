#pragma once
// Deployment settings of the server API, read at run time from the bundle's "api_config.plist"
// (never compiled in): the application key and secret the server issued, and the API host.
// The API host is one setting: the "host" of the bundle's "url_config.plist" (the URL table's
// paths are on it), overridden by $SV_API_HOST; without either, the local development server.

#include <QString>

class ApiConfig {
public:
    ApiConfig() = delete;

    static QString appKey();
    static QString appSecret();
    // The API host without a trailing slash ("http://127.0.0.1:8642").
    static QString apiHost();
    // Tests: read the files and the environment again.
    static void reload();
};
