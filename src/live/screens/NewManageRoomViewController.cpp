/*
 * Constructs a placeholder screen, handing the base its own class name.
 */
#include "NewManageRoomViewController.h"

NewManageRoomViewController::NewManageRoomViewController(QObject *parent) : PlaceholderScreen(QStringLiteral("NewManageRoomViewController"), parent) {}
