#pragma once
// Stand-in for the screen of this name: shows its title until the real screen replaces it.

#include "PlaceholderScreen.h"

class RecordRoomViewControllerV5 : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit RecordRoomViewControllerV5(QObject *parent = nullptr);
};
