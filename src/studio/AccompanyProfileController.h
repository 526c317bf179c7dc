#pragma once
// Stand-in for the screen of this name: shows its title until the real screen replaces it.

#include "PlaceholderScreen.h"

class AccompanyProfileController : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit AccompanyProfileController(QObject *parent = nullptr);
};
