/*
 * Constructs a placeholder screen that gives its class name to the base.
 */
#include "RechargeViewController.h"

RechargeViewController::RechargeViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("RechargeViewController"), parent) {}
