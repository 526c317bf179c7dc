#include "LoginSonvelaViewController.h"

LoginSonvelaViewController::LoginSonvelaViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("LoginSonvelaViewController"), parent) {
    setTitle(QStringLiteral("登录"));
}
