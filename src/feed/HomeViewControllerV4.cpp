#include "HomeViewControllerV4.h"

HomeViewControllerV4::HomeViewControllerV4(QObject *parent) : PlaceholderScreen(QStringLiteral("HomeViewControllerV4"), parent) {
    setTitle(QStringLiteral("首页"));
}
