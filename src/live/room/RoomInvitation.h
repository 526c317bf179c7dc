#pragma once
// Inviting friends into a room: the menu of the three invitation targets (WeChat friend, WeChat
// moments, QQ) and the share each of them sends. A target's tag holds the platform code in its
// upper 16 bits and the scene of the share call in its lower 16 bits. The invitation's link is
// the share configuration's room template with one query pair "sonvela" = the scrambled
// "rid=<room id>&type=<platform's server name>", so the link opens this room for whoever follows it.

#include <QString>

#include <functional>

class QObject;
class SNSContent;
class UIMenuBar;

class RoomInvitation {
public:
    RoomInvitation() = delete;

    static constexpr int kWeChatFriend = 0x40100;
    static constexpr int kWeChatMoments = 0x40101;
    static constexpr int kQQ = 0x10201;

    // The menu "邀请好友" sliding up over the screen; `chosen` gets the tapped item's tag.
    static UIMenuBar *show(double width, QObject *target, std::function<void(int tag)> chosen);

    // The scrambled value of the link's "sonvela" pair.
    static QString shareParameter(const QString &rid, int platform);

    struct Share {
        int platform = 0;     // 0: nothing to send (an unknown tag, or `refusal`)
        QString refusal;      // the toast when the platform's app is missing
        QString message, title, image, imageUrl, musicUrl, playUrl;
        int scene = 0;
    };
    // The share of the item tagged `tag` for the room. `installed` says whether the platform's
    // app is there (the SNS hub's answer when not given).
    static Share make(int tag, const QString &rid, const QString &roomName, const SNSContent &texts,
                      const std::function<bool(int platform)> &installed = {});
};
