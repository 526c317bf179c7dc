#pragma once
// The six share targets a finished work can go to (WeChat friends and moments, QQ, Sina Weibo,
// Tencent Weibo, the app only) as a menu sliding up over the screen, and what each choice sets:
// the work's share-target bits and the composer's Weibo preset, or the toast that stops it when
// the platform's app is missing.

#include "Control.h"

#include <QString>

#include <functional>

class QObject;
class UIMenuBar;

class WorkShareMenu {
public:
    WorkShareMenu() = delete;

    // Items tagged 0 to 5; `action` gets the tapped item (its tag says which).
    static UIMenuBar *show(double width, QObject *target, ui::Control::Action action);

    struct Choice {
        bool go = true;    // false: stop and show `refusal` (after 0.5 s)
        int sns = 0;       // the share-target bits of the work
        QString preset;    // the composer's Weibo switch: "setSinaWeiboEnable", "setQQWeiboeEnable" or empty
        QString refusal;
    };
    // The choice of the item tagged `tag`; `current` stays for an unknown tag. `installed` says
    // whether a platform's app ("weixin", "qq") is there; the shell's answer when not given.
    static Choice choose(int tag, int current, const std::function<bool(const QString &app)> &installed = {});
};
