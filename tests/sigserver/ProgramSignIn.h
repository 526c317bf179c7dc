#pragma once
// Signing in to the API server program as the app does: the captcha asked for a device, its code
// read where the program keeps it, then the login with the password's digest.

#include <QString>

namespace httplib {
class Client;
}

struct ProgramAccount {
    QString uid, token;
};

// `username` with `password` on the program `http` talks to, whose data folder is `dataDir`,
// from device `duid`; empty when a step failed.
ProgramAccount signInAs(httplib::Client &http, const QString &dataDir, const QString &duid, const QString &username,
                        const QString &password);
