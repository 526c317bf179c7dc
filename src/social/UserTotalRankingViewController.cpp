#include "UserTotalRankingViewController.h"

UserTotalRankingViewController::UserTotalRankingViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("UserTotalRankingViewController"), parent) {
}
