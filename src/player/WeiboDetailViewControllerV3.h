#pragma once
// Stand-in for the screen of this name: shows its title until the real screen replaces it.

#include "PlaceholderScreen.h"

class WeiboDetailViewControllerV3 : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit WeiboDetailViewControllerV3(QObject *parent = nullptr);
};
