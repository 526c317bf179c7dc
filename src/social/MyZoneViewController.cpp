#include "MyZoneViewController.h"

MyZoneViewController::MyZoneViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("MyZoneViewController"), parent) {
    setTitle(QStringLiteral("我的主页"));
}
