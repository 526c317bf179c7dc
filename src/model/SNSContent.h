#pragma once
// The share-text configuration ("sns.plist"): key paths platform.scene.field with top-level
// "default_<field>" fallbacks. A finished refresh replaces the stored file; a reply without a
// "result" object (an error reply included) keeps the stored configuration.

#include "RequestObj.h"

class SNSContent : public RequestObj {
    Q_OBJECT
public:
    explicit SNSContent(QObject *parent = nullptr);

    fnd::Value snsObjDict;
    QString msg, imgurl, url;

    // "content.common.third", sending the stored "tag" back when there is one.
    void refresh();
    bool afterRequest(int status) override;
    // The value at the key path, else the top-level "default_" + its last component.
    fnd::Value valueForKeyPath(const QString &keyPath) const;

    static QString storedPath();
};
