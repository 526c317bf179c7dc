#pragma once
// Stand-in for the screen of this name: shows its title until the real screen replaces it.

#include "PlaceholderScreen.h"

class FamilyViewController : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit FamilyViewController(QObject *parent = nullptr);
};
