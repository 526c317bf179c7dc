#pragma once
// Stand-in for the screen of this name: shows its title until the real screen replaces it.

#include "PlaceholderScreen.h"

class RechargeViewController : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit RechargeViewController(QObject *parent = nullptr);
};
