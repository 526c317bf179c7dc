#include "UserDetailViewController.h"

UserDetailViewController::UserDetailViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("UserDetailViewController"), parent) {
}
