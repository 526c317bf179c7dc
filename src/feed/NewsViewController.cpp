#include "NewsViewController.h"

NewsViewController::NewsViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("NewsViewController"), parent) {
    setTitle(QStringLiteral("消息"));
}
