#include "PersonTableViewController.h"

PersonTableViewController::PersonTableViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("PersonTableViewController"), parent) {
}
