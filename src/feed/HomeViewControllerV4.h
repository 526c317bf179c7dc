#pragma once
// Stand-in for the screen of this name: shows its title until the real screen replaces it.

#include "PlaceholderScreen.h"

class HomeViewControllerV4 : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit HomeViewControllerV4(QObject *parent = nullptr);
};
