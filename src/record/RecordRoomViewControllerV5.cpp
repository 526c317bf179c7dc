#include "RecordRoomViewControllerV5.h"

RecordRoomViewControllerV5::RecordRoomViewControllerV5(QObject *parent) : PlaceholderScreen(QStringLiteral("RecordRoomViewControllerV5"), parent) {}
