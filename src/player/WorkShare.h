#pragma once
// The share targets of a played work and the link a QQ or WeChat share carries. A target's tag
// holds the platform code in its high 16 bits and the scene in its low 16 bits; a video work's
// WeChat scenes carry the video flag 0x400. The link is the server's share template for the
// platform (a key path of the share configuration, e.g. "qq.fanchang.url") with one query pair
// "Sonvela" = the scrambled "fcid=<fcid>&type=<platform name>" and the common parameters.

#include <QList>
#include <QString>

class SNSContent;

class WorkShare {
public:
    WorkShare() = delete;

    static constexpr int kVideoFlag = 0x400;

    struct Target {
        QString title;
        QString image;
        int tag = 0;
    };
    // The six icons of the share menu, in order.
    static QList<Target> targets(bool video);
    static int platformOf(int tag) { return tag >> 16; }
    static int sceneOf(int tag) { return tag & 0xFFFF; }

    // The scrambled value of the "Sonvela" pair.
    static QString shareParameter(const QString &fcid, int platform);
    // The template at `keyPath` with the pair and the common parameters; empty when the
    // configuration has no template for it.
    static QString shareLink(const SNSContent &templates, const QString &keyPath, const QString &fcid, int platform);
    // The WeChat template: the timeline's for any scene but 0 (a video chat share included).
    static QString weChatKeyPath(int scene);
};
