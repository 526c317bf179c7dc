#pragma once
// The server API object of the older server interface: a fixed URL table on per-role hosts,
// the user name and password digest in every authenticated form, four static-URL keys, an error
// test that raises no verification notifications, and its own rows for sixteen model classes
// (every other class gets the default row and no reply step).
//
// The hosts are deployment settings: the "legacy_hosts" dictionary of the bundle's
// "url_config.plist", one entry per role; a value starting with "/" is a path on the API host,
// a missing or empty one is the API host itself.

#include "BaseAPI.h"

#include <QHash>

#include <mutex>

class PZRAPI : public BaseAPI {
public:
    PZRAPI();
    ~PZRAPI() override;

    fnd::Value authParam() const override;
    // Stores them as "__API__[username]" and "__API__[password]".
    int setAuth(const QString &userName, const QString &passwordDigest) override;
    int setAuth(const fnd::Value &) override { return 0; }
    void removeVerfication() override {}

    QString urlForApiKey(const QString &key) const override;
    bool isAuthHost(const QUrl &url) const override;   // the API host and the role hosts
    bool isURLStatic(const QString &key) const override;
    bool hasFollowedAPI(const QString &key) const override;
    bool hasListForApiKey(const QString &key) const override;
    bool didAPIhasErrorJson(const QString &key, RequestObj *model, const fnd::Value &json) override;
    void parseDefault(ParseArgs &args) override;
    void parseDefaultRet(ParseArgs &) override {}

    // The host of a role ("lyric", "api", "singerpic", "search", "upload", "category", "pic",
    // "posts", "log", "chat", "song"), without a trailing slash.
    QString host(const QString &role) const;

    // A reply with its relative addresses completed on the fixed hosts: song files (song host +
    // "banzou/"), lyrics (lyric host + "lrcx/"), faces (posts host + "quon/") and, for the album
    // keys, photos (pictures host). Addresses with an HTTP scheme and empty texts stay.
    fnd::Value completeAddresses(const QString &key, const fnd::Value &reply) const;

    // Upload blocks of this interface.
    static constexpr int kBlockSize = 262144;

private:
    void installRows();

    mutable std::mutex mutex_;
    fnd::Value authParam_;
    QHash<QString, QString> hosts_;
};
