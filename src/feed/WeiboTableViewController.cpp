#include "WeiboTableViewController.h"

WeiboTableViewController::WeiboTableViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("WeiboTableViewController"), parent) {
}
