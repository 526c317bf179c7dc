#include "VerificationViewController.h"

VerificationViewController::VerificationViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("VerificationViewController"), parent) {
    setTitle(QStringLiteral("验证码"));
}
