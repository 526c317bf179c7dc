#pragma once
// The share-text configuration ("sns.plist"): key paths platform.scene.field with top-level
// "default_<field>" fallbacks. A finished refresh replaces the stored file; a reply without a
// "result" object (an error reply included) keeps the stored configuration.

#include "RequestObj.h"

#include <QHash>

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

    // A template's text with every marker ("<roomname>", "<roomid>", ...) replaced by its value
    // in one pass: a marker without a value goes away, and what a value holds (a room's name that
    // reads "<rank>") is never taken for a marker. A post never carries a marker.
    static QString fillTemplate(const QString &text, const QHash<QString, QString> &values);
};
