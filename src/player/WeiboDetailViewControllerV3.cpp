#include "WeiboDetailViewControllerV3.h"

WeiboDetailViewControllerV3::WeiboDetailViewControllerV3(QObject *parent) : PlaceholderScreen(QStringLiteral("WeiboDetailViewControllerV3"), parent) {}
