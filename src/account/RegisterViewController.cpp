#include "RegisterViewController.h"

RegisterViewController::RegisterViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("RegisterViewController"), parent) {
    setTitle(QStringLiteral("注册"));
}
