#include "FamilyViewController.h"

FamilyViewController::FamilyViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("FamilyViewController"), parent) {}
