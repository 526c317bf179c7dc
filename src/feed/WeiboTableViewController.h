#pragma once
// Stand-in for the screen of this name: shows its title until the real screen replaces it.

#include "PlaceholderScreen.h"

class WeiboTableViewController : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit WeiboTableViewController(QObject *parent = nullptr);
};
