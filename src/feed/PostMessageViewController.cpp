#include "PostMessageViewController.h"

PostMessageViewController::PostMessageViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("PostMessageViewController"), parent) {
    setTitle(QStringLiteral("发布"));
}
