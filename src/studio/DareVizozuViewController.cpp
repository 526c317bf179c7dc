#include "DareVizozuViewController.h"

DareVizozuViewController::DareVizozuViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("DareVizozuViewController"), parent) {}
