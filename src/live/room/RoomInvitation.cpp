/*
 * Builds the invitation menu and, for the tag of the tapped item, the content to share. The tag is
 * the link between the two: show passes it to the callback, and make splits it into platform and
 * scene, checks that the app is there and fills the texts from the share configuration. Nothing is
 * sent here; the caller gets a Share and has to look at its platform and refusal first.
 */
#include "RoomInvitation.h"

#include "Image.h"
#include "KURL.h"
#include "SNSCenter.h"
#include "SNSContent.h"
#include "StringCustom.h"
#include "UIMenuBar.h"
#include "UIMenuBarItem.h"

UIMenuBar *RoomInvitation::show(double width, QObject *target, std::function<void(int tag)> chosen) {
    struct Item {
        const char *title, *image;
        int tag;
    };
    static const Item items[] = {{"微信朋友", "share_Icon.png", kWeChatFriend},
                                 {"微信朋友圈", "share_IconFriends.png", kWeChatMoments},
                                 {"QQ", "share_QQ.png", kQQ}};
    QList<UIMenuBarItem *> list;
    for (const Item &i : items) {
        // Copied so that the callback holds the number itself and needs nothing from the loop when
        // it runs later.
        const int tag = i.tag;
        auto *item = new UIMenuBarItem(QString::fromUtf8(i.title), target, ui::Image::named(QString::fromLatin1(i.image)),
                                       [chosen, tag](ui::Control *) {
                                           if (chosen)
                                               chosen(tag);
                                       });
        if (item->containView())
            item->containView()->setTag(tag);
        list.append(item);
    }
    auto *menu = new UIMenuBar(QRectF(0, 0, width, 0), list);
    menu->setTitleString(QStringLiteral("邀请好友"));
    menu->show();
    return menu;
}

QString RoomInvitation::shareParameter(const QString &rid, int platform) {
    return custom::base64EncodeXOR(QStringLiteral("rid=%1&type=%2").arg(rid, SNSCenter::typeToString(platform)));
}

namespace {
QString playLink(const SNSContent &texts, const QString &keyPath, const QString &rid, int platform) {
    KURL play(texts.valueForKeyPath(keyPath).toString());
    // Starting from an empty dictionary leaves "sonvela" as the single entry set on the link.
    play.getParameter = fnd::Value::dictionary();
    play.getParameter.set(QStringLiteral("sonvela"), RoomInvitation::shareParameter(rid, platform));
    return play.urlEncode();
}
}  // namespace

RoomInvitation::Share RoomInvitation::make(int tag, const QString &rid, const QString &roomName, const SNSContent &texts,
                                           const std::function<bool(int platform)> &installed) {
    Share s;
    // 0x40101 gives platform 4 here and scene 0x0101 below; 0x10201 gives platform 1 and scene
    // 0x0201.
    const int platform = tag >> 16;
    const auto has = [&installed](int p) {
        if (installed)
            return installed(p);
        return p == SNSPlatformQQ ? SNSCenter::isQQInstalled() : SNSCenter::isWXAppInstalled();
    };
    // An unknown tag returns with platform 0 and an empty refusal, which sets it apart from a
    // missing app, where the refusal has text.
    if (platform != SNSPlatformQQ && platform != SNSPlatformWeChat)
        return s;
    if (!has(platform)) {
        s.refusal = platform == SNSPlatformQQ ? QStringLiteral("您还没有安装QQ") : QStringLiteral("您还没有安装微信");
        return s;
    }
    s.platform = platform;
    s.scene = tag & 0xFFFF;
    // This field carries the bare room id, not an address.
    s.musicUrl = rid;
    const QString prefix = platform == SNSPlatformQQ ? QStringLiteral("qq.room_info.") : QStringLiteral("wx_friend.room_info.");
    // Has to be made before the message, whose template may take the link in as "playurl".
    s.playUrl = playLink(texts, prefix + QStringLiteral("url"), rid, platform);
    // QQ carries the link beside the text, not in it.
    s.message = SNSContent::fillTemplate(texts.valueForKeyPath(prefix + QStringLiteral("msg")).toString(),
                                         {{QStringLiteral("roomname"), roomName},
                                          {QStringLiteral("roomid"), rid},
                                          {QStringLiteral("playurl"), platform == SNSPlatformQQ ? QString() : s.playUrl}});
    // QQ must be told apart before the scene is looked at: its low byte is 1 as well, the value
    // that marks the moments feed in the other branch.
    if (platform == SNSPlatformQQ) {
        s.title = QStringLiteral("Sonvela现场秀");
        s.imageUrl = texts.valueForKeyPath(prefix + QStringLiteral("imgurl")).toString();
    } else {
        // The moments feed shows only the title: the whole invitation goes there.
        s.title = (s.scene & 0xFF) == 1 ? s.message : QStringLiteral("Sonvela现场秀");
        s.image = QStringLiteral("Icon-120.png");
    }
    return s;
}
