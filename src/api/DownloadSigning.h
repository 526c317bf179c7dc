#pragma once
// The app's own downloads from the API server (pictures, covers, songs, lyrics, gift sounds) name
// the signed-in account's token in a header, so the server counts them among that account's
// files rather than among strangers' (who share a small part of what it sends at once). The
// token goes in a header and never in the address, which servers and proxies log, and only to
// the API host: a request to any other host, or made while nobody is signed in, is left as it is.
// A signed request follows no redirect to another origin, which would carry the header there.

class QNetworkRequest;

class DownloadSigning {
public:
    DownloadSigning() = delete;

    // The header the API server reads the token of a download from.
    static constexpr const char *kHeader = "X-Sonvela-Sig";

    // Adds the current token to `request` when it goes to the API host. Any thread.
    static void sign(QNetworkRequest &request);
};
