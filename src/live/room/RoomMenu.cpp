/*
 * Builds the menu as an ordered list from the facts alone, without touching any state. A family
 * room and an ordinary room take separate branches, and the two share the helpers for the video
 * application and the gift switches. The order of the add calls is the order of the entries.
 */
#include "RoomMenu.h"

QList<RoomMenu::Entry> RoomMenu::entries(const Facts &f) {
    QList<Entry> out;
    auto add = [&](const QString &title, const QString &badge = QString()) { out.append(Entry{title, badge}); };
    auto applyVideo = [&] {
        if (!f.allowVideo)
            add(QStringLiteral("申请视频房"), f.applyVideoOpened ? QString() : QStringLiteral("1"));
    };
    auto giftFlags = [&] {
        // The title names what a tap would do, so it is the opposite of the present flag.
        add(f.showFreeGifts ? QStringLiteral("禁止显示免费礼物") : QStringLiteral("显示免费礼物"));
        add(f.playGiftSounds ? QStringLiteral("禁止播放礼物声音") : QStringLiteral("播放礼物声音"));
    };
    // This branch returns by itself, so myRoom has no effect in a family room.
    if (f.familyRoom) {
        if (f.familyOwner) {
            applyVideo();
            add(QStringLiteral("家族房间设置"));
        }
        add(QStringLiteral("家族信息"));
        if (f.familyOwner || f.familyDeputy)
            add(QStringLiteral("成员申请"), f.newApplications > 0 ? QString::asprintf("%d", f.newApplications) : QString());
        add(QStringLiteral("家族成员"));
        if (!f.familyOwner) {
            switch (f.relation) {
            case 2:
                add(QStringLiteral("退出该家族"));
                break;
            case 1:
                add(QStringLiteral("审核中"));
                break;
            // A member of another family gets neither a join nor a leave entry.
            case 3:
                break;
            default:
                add(QStringLiteral("申请加入"));
                break;
            }
        }
        giftFlags();
        if (!f.familyOwner)
            add(QStringLiteral("举报"));
        return out;
    }
    if (f.myRoom) {
        applyVideo();
        add(QStringLiteral("房间设置"));
    }
    add(QStringLiteral("房间信息"));
    giftFlags();
    if (!f.myRoom)
        add(QStringLiteral("举报"));
    return out;
}
