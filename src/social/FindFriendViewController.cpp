#include "FindFriendViewController.h"

FindFriendViewController::FindFriendViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("FindFriendViewController"), parent) {
    setTitle(QStringLiteral("找朋友"));
}
