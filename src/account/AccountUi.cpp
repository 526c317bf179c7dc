/*
 * Gives the account screens their shared pieces: toasts, bordered input fields, bar buttons, fixed
 * Chinese texts and the set-up of the navigation bar. The functions keep no state between calls
 * apart from toastTap, which diverts toasts while it is set, and the text table that localized
 * builds on first use.
 */
#include "AccountUi.h"

#include "Button.h"
#include "KBaseViewController.h"
#include "ImageView.h"
#include "Layer.h"
#include "TextField.h"

#include <QLineEdit>
#include "NavigationBarFake.h"
#include "NavigationController.h"
#include "ScreenCommon.h"
#include "iVelum.h"

#include <QHash>

std::function<void(const QString &text)> AccountUi::toastTap;

void AccountUi::toast(const QString &text, double seconds) {
    if (text.isEmpty())
        return;
    // With a hook set the text goes there and no toast is made; empty text reaches neither.
    if (toastTap) {
        toastTap(text);
        return;
    }
    if (iVelum *t = iVelum::makeText(text)) {
        // Seconds become whole milliseconds, 1.5 giving 1500; zero or less keeps the duration the
        // toast already has.
        if (seconds > 0)
            t->setDuration(int(seconds * 1000));
        t->show();
    }
}

void AccountUi::frameBorder(ui::View *view) {
    view->layer()->setBorderColor(QColor(192, 194, 207));
    view->layer()->setBorderWidth(0.5);
}

ui::Button *AccountUi::barButton(const QString &title) {
    auto *button = new ui::Button(QRectF(0, 0, 50, 40));
    button->setTitle(title);
    button->setTitleColor(QColor(60, 60, 60));
    return button;
}

// Panel and field are both children of `parent`, so both frames use its coordinates, and the field
// is added second to lie above the white panel. Only the field is returned.
ui::TextField *AccountUi::framedField(ui::View *parent, const QRectF &frame, const QRectF &fieldFrame,
                                      const QString &placeholder, ui::TextFieldDelegate *delegate, int maxLength) {
    auto *back = new ui::ImageView(frame);
    back->setBackgroundColor(Qt::white);
    frameBorder(back);
    parent->addSubview(back);
    auto *field = new ui::TextField(fieldFrame);
    field->setPlaceholder(placeholder);
    field->setDelegate(delegate);
    // QLineEdit counts characters here, not the UTF-8 bytes that AccountRules measures.
    field->lineEdit()->setMaxLength(maxLength);
    parent->addSubview(field);
    return field;
}

QString AccountUi::localized(const QString &key) {
    static const QHash<QString, QString> texts{
        {QStringLiteral("UserName or Password Not Be Null"), QStringLiteral("用户名或密码不能为空")},
        {QStringLiteral("login Tencent QQ Error"), QStringLiteral("QQ登录失败")},
        {QStringLiteral("login Tencent WeiBo Error"), QStringLiteral("腾讯微博登录失败")},
        {QStringLiteral("login Sina WeiBo Error"), QStringLiteral("新浪微博登录失败")},
        {QStringLiteral("login Renren Error"), QStringLiteral("人人网登录失败")},
        {QStringLiteral("Register"), QStringLiteral("注册")},
        {QStringLiteral("Cache cleared"), QStringLiteral("缓存已清除")},
        // The page of the settings row "账号管理" carries the row's name.
        {QStringLiteral("AccountBound"), QStringLiteral("账号管理")},
        {QStringLiteral("Already Logout"), QStringLiteral("已退出登录")},
        {QStringLiteral("Bound Success"), QStringLiteral("绑定成功")},
        {QStringLiteral("NoBound Success"), QStringLiteral("已解除绑定")},
        {QStringLiteral("Success Of Change The Profile"), QStringLiteral("资料修改成功")},
    };
    // An unknown key comes back unchanged, so a missing entry shows the key itself as the text.
    return texts.value(key, key);
}

void AccountUi::installBar(ui::ViewController *screen, const QString &title, ui::Button *right,
                           std::function<void()> onBack) {
    if (auto *base = qobject_cast<KBaseViewController *>(screen))
        base->setTitle(title);
    else
        screen->setTitle(title);
    // Null when the screen has no bar of this type; the right button then goes into the view
    // itself.
    auto *bar = qobject_cast<NavigationBarFake *>(common::navBarItem(screen));
    if (right) {
        if (bar) {
            bar->setRightBarButtonItem(right);
        } else {
            // Replaces the button's own frame to pin it to the top right corner: in a view 320
            // wide it starts at 260.
            right->setFrame(QRectF(screen->view()->width() - 60, 0, 60, 40));
            screen->view()->addSubview(right);
        }
    }
    if (!onBack || !bar)
        return;
    if (auto *back = qobject_cast<ui::Button *>(bar->leftBarButtonItem())) {
        // The navigation controller's own action is removed first, or a tap would run it as well
        // as onBack.
        back->removeTarget(screen->navigationController(), ui::ControlEventTouchUpInside);
        back->addTarget(screen, [onBack](ui::Control *) { onBack(); }, ui::ControlEventTouchUpInside);
    }
}
