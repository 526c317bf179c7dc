/*
 * Hands the tapped launch item to whoever implements the interface.
 */
#pragma once

class RadioItem;

class LaunchViewDelegate {
public:
    virtual ~LaunchViewDelegate() = default;
    virtual void onLaunchViewClicked(const RadioItem &item) = 0;
};
