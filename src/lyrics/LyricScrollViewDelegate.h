#pragma once
// The seek calls of the lyric view, beside PlayerUIEventDelegate's onUIEventSeek. Every call is
// optional; a delegate that is only a PlayerUIEventDelegate hears onUIEventSeek alone.

#include "PlayerUIEventDelegate.h"

class LyricScrollView;

class LyricScrollViewDelegate : public PlayerUIEventDelegate {
public:
    virtual void onLyricSeekBegin(LyricScrollView *) {}
    virtual void onLyricSeekValueChange(LyricScrollView *) {}
    virtual void onLyricSeekEnd(LyricScrollView *) {}
    virtual void onLyricSeekCancel(LyricScrollView *) {}
};
