/*
 * Receives the index of the button tapped on the bar.
 */
#pragma once

class SuspensionDelegate {
public:
    virtual ~SuspensionDelegate() = default;
    // 0 menu, 1 sing, 2 player.
    virtual void supensionDidSelectIndex(int index) = 0;
};
