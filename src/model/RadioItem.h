#pragma once
// One server-described item: a banner, a plaza or category entry, a launch image or a push
// message. Its codes select the screen the item dispatcher opens; its address and keywords form
// the full address of the target.

#include "CacheCoding.h"
#include "Value.h"

#include <QString>
#include <QStringList>
#include <QUrl>

class RadioItem : public CacheCoding {
public:
    RadioItem() = default;
    ~RadioItem() override = default;

    QString url;
    QString keywords;
    QString title;
    QString image;
    int dataType = 0;
    int accessType = 0;
    int viewType = 0;
    double startTime = 0;
    double endTime = 0;
    double lastTime = 0;
    fnd::Value extra;
    QStringList appendParams;

    // Data types 1 to 17 and 101 to 107 are kinds the app can open.
    virtual bool isSupport() const;

    // `url` directly followed by `keywords` (no separator).
    QString fullPath() const;
    QUrl fullURL() const;

    // A room item's room id from "extra"."roomid", only when it is a decimal number; else empty.
    QString roomId() const;

    QString uid() const override { return QStringLiteral("0"); }
    fnd::Value toDict() const override;
    void fromDict(const fnd::Value &dict) override;
    // One element of a list reply ("starttime", "endtime", "duration", "append_param").
    void fromReplyItem(const fnd::Value &element);
};
