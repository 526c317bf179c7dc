#include "LoginViewController.h"

LoginViewController::LoginViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("LoginViewController"), parent) {
    setTitle(QStringLiteral("登录"));
}
