#include "InviteSongViewController.h"

InviteSongViewController::InviteSongViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("InviteSongViewController"), parent) {}
