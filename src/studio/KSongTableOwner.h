#pragma once
// What a screen that hosts a song list answers beyond paging: its empty-list notice
// (1: no picked songs, 2: no works).

#include "KTableDelegate.h"

class KSongTableOwner : public KTableDelegate {
public:
    virtual void showBlankView(int which) { (void)which; }
};
