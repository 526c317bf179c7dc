#include "SettingsViewController.h"

SettingsViewController::SettingsViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("SettingsViewController"), parent) {
    setTitle(QStringLiteral("设置"));
}
