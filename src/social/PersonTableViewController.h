#pragma once
// Stand-in for the screen of this name: shows its title until the real screen replaces it.

#include "PlaceholderScreen.h"

class PersonTableViewController : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit PersonTableViewController(QObject *parent = nullptr);
};
