#pragma once
// CustomUIActionSheet: builds and shows the two sing-mode sheets in the key window.
// Solo sheet: 0 video solo, 1 solo, 2 chorus invitation, 3 cancel.
// Chorus sheet: 0 video chorus, 1 chorus, 2 cancel.
// The sheet deletes itself once a button is chosen; the delegate is weak.

class KBaseViewController;
class Song;
namespace ui {
class ActionSheet;
class ActionSheetDelegate;
}

class CustomUIActionSheet {
public:
    CustomUIActionSheet() = delete;
    static ui::ActionSheet *allocSongActionAllWithDelegate(ui::ActionSheetDelegate *delegate);
    static ui::ActionSheet *allocSongInviteWithDelegate(ui::ActionSheetDelegate *delegate);
    // What a button of each sheet does with the song: the sing-mode dispatcher's call for it
    // (the cancel button and unknown indices do nothing).
    static void soloChosen(KBaseViewController *opener, Song *song, int buttonIndex);
    static void chorusChosen(KBaseViewController *opener, Song *song, int buttonIndex);
};
