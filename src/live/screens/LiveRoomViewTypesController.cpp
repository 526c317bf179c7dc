#include "LiveRoomViewTypesController.h"

LiveRoomViewTypesController::LiveRoomViewTypesController(QObject *parent) : PlaceholderScreen(QStringLiteral("LiveRoomViewTypesController"), parent) {}
