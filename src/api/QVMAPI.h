#pragma once
// The server API object: the URL table ("url_config.plist" of the bundle overlaid group by group
// by the downloaded copy in Documents), the authentication form fields, the static-URL keys, the
// error test with its two verification notifications, and the default row.

#include "BaseAPI.h"
#include "Value.h"

#include <QString>

#include <memory>
#include <mutex>

class QVMAPI : public BaseAPI {
public:
    QVMAPI();
    ~QVMAPI() override;

    // Rebuilds the URL table from the bundle and the stored download (main queue).
    void generateUrlConfig();
    fnd::Value urlDict() const;
    void setUrlDict(const fnd::Value &dict);

    fnd::Value authParam() const override;
    void setAuthParam(const fnd::Value &param);
    // Copies the authentication fields into a request's form.
    void addAuth(KURL &request) const;

    QString urlForApiKey(const QString &key) const override;
    bool isURLStatic(const QString &key) const override;
    bool hasFollowedAPI(const QString &key) const override;
    bool hasListForApiKey(const QString &key) const override;
    int setAuth(const QString &userName, const QString &passwordDigest) override;
    int setAuth(const fnd::Value &auth) override;
    void removeVerfication() override;
    // 23 posts "kVerficationLoginVC", 24 "kVerficationPushVerficationVC" (main queue).
    static void sentVerfication(int code);

    bool didAPIhasErrorJson(const QString &key, RequestObj *model, const fnd::Value &json) override;
    void parseDefault(ParseArgs &args) override;
    void parseDefaultRet(ParseArgs &args) override;

    // The four configuration keys ("content.common.config", then config1..config3).
    static bool isConfigKey(const QString &key);
    // Where the downloaded URL table is stored.
    static QString documentsConfigPath();

private:
    mutable std::mutex mutex_;
    fnd::Value authParam_;
    fnd::Value urlDict_;
};
