#pragma once
// The server API object of the older server interface: a fixed URL table on per-role hosts,
// the user name and password digest in every authenticated form, four static-URL keys, and an
// error test that raises no verification notifications. The hosts are deployment settings
// ("legacy_hosts" in the bundle's "api_config.plist"; each role falls back to the API host).

#include "BaseAPI.h"

#include <mutex>

class PZRAPI : public BaseAPI {
public:
    PZRAPI();
    ~PZRAPI() override;

    fnd::Value authParam() const override;
    // Stores them as "__API__[username]" and "__API__[password]".
    int setAuth(const QString &userName, const QString &passwordDigest) override;
    int setAuth(const fnd::Value &auth) override { return 0; }
    void removeVerfication() override {}

    QString urlForApiKey(const QString &key) const override;
    bool isURLStatic(const QString &key) const override;
    bool hasFollowedAPI(const QString &key) const override;
    bool hasListForApiKey(const QString &key) const override;
    bool didAPIhasErrorJson(const QString &key, RequestObj *model, const fnd::Value &json) override;
    void parseDefault(ParseArgs &args) override;
    void parseDefaultRet(ParseArgs &args) override {}

    // The host of a role ("lyric", "api", "singerpic", "search", "upload", "category", "pic",
    // "posts", "log", "chat", "song").
    static QString host(const QString &role);

private:
    mutable std::mutex mutex_;
    fnd::Value authParam_;
};
