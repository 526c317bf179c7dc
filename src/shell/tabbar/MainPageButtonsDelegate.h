/*
 * Tells the menu's owner about taps and the end of the hide animation; calls not overridden do
 * nothing.
 */
#pragma once

class MainPageButtonsView;

class MainPageButtonsDelegate {
public:
    virtual ~MainPageButtonsDelegate() = default;
    virtual void mainPageHidded(MainPageButtonsView *) {}
    virtual void mainPageButtonClicked(MainPageButtonsView *, int /*index*/) {}
    virtual void mainPageHelpButtonClicked(MainPageButtonsView *) {}
    virtual void mainPageSettingButtonClicked(MainPageButtonsView *) {}
};
