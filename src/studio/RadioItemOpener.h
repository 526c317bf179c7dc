#pragma once
// RadioItemOpener: what a tapped board item opens, for every screen that shows board banners and
// tiles: a song category (data type 10) opens its sub-category list under the item's title;
// every other item goes to the screen's item dispatcher.

class KBaseViewController;
class RadioItem;

class RadioItemOpener {
public:
    RadioItemOpener() = delete;
    // Pushes on `owner` (nothing without one).
    static void open(KBaseViewController *owner, const RadioItem &item);
};
