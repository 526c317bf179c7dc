#pragma once
// Stand-in for the screen of this name: shows its title until the real screen replaces it.

#include "PlaceholderScreen.h"

class InviteSongViewController : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit InviteSongViewController(QObject *parent = nullptr);
};
