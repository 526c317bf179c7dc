/*
 * Builds the sliding menu of share targets and turns the tag of a tapped item into a Choice. The
 * two functions are tied only by position: a row's index in the table becomes the tag of its
 * item's view, and the switch reads that same number, so reordering the rows means renumbering the
 * cases. No state is kept between them; the work's current bits come in as an argument and the
 * result goes back by value.
 */
#include "WorkShareMenu.h"

#include "Image.h"
#include "ScreenFactory.h"
#include "UIMenuBar.h"
#include "UIMenuBarItem.h"

UIMenuBar *WorkShareMenu::show(double width, QObject *target, ui::Control::Action action) {
    struct Item {
        const char *title, *image;
    };
    static const Item items[] = {{"微信朋友", "share_Icon.png"},    {"微信朋友圈", "share_IconFriends.png"},
                                 {"QQ", "share_QQ.png"},            {"新浪微博", "share_SinaWeibo"},
                                 {"腾讯微博", "share_tencentWeibo"}, {"Sonvela", "share_Sonvela"}};
    QList<UIMenuBarItem *> list;
    // The bound repeats the number of table rows, so a change to the table has to be made here
    // too.
    for (int i = 0; i < 6; ++i) {
        auto *item = new UIMenuBarItem(QString::fromUtf8(items[i].title), target, ui::Image::named(QString::fromLatin1(items[i].image)), action);
        if (item->containView())
            item->containView()->setTag(i);
        list.append(item);
    }
    auto *menu = new UIMenuBar(QRectF(0, 0, width, 0), list);
    menu->show();
    return menu;
}

WorkShareMenu::Choice WorkShareMenu::choose(int tag, int current, const std::function<bool(const QString &app)> &installed) {
    const auto has = [&installed](const QString &app) { return installed ? installed(app) : ScreenFactory::isAppInstalled(app); };
    Choice c;
    // Starting from the caller's bits means that a refusal hands them back unchanged, as an
    // unknown tag does.
    c.sns = current;
    switch (tag) {
    case 0:
    case 1:
        if (!has(QStringLiteral("weixin"))) {
            c.go = false;
            c.refusal = QStringLiteral("您还没有安装微信");
        } else {
            // Both targets share 0x10, and the tag shifted up by 16 bits tells them apart: 1 << 16
            // is 65536, plus 16.
            c.sns = 0x10 + (tag << 16);   // 16 friends, 65552 the moments timeline
        }
        break;
    case 2:
        if (!has(QStringLiteral("qq"))) {
            c.go = false;
            c.refusal = QStringLiteral("您还没有安装QQ");
        } else {
            c.sns = 0x20;
        }
        break;
    case 3:
        c.preset = QStringLiteral("setSinaWeiboEnable");
        c.sns = 0x08;
        break;
    case 4:
        c.preset = QStringLiteral("setQQWeiboeEnable");
        c.sns = 0x04;
        break;
    case 5:
        c.sns = 0;
        break;
    default:
        break;
    }
    return c;
}
