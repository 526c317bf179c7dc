#include "AccompanyProfileController.h"

AccompanyProfileController::AccompanyProfileController(QObject *parent) : PlaceholderScreen(QStringLiteral("AccompanyProfileController"), parent) {}
