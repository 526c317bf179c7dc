/*
 * Shows the two sing-mode sheets in the key window and maps the index of a chosen button to a
 * SongOperation call. The builders and the chosen methods are tied together by button order alone,
 * so reordering titles in a builder means reordering the branches of its chosen method too. A null
 * song makes either chosen method return at once.
 */
#include "CustomUIActionSheet.h"

#include "ActionSheet.h"
#include "Application.h"
#include "AppLog.h"
#include "SongOperation.h"
#include "StudioText.h"
#include "Window.h"

namespace {
// The destructive title takes index 0 and the others follow from 1 in list order, which is the
// numbering the chosen methods test.
ui::ActionSheet *showSheet(ui::ActionSheetDelegate *delegate, const char *destructive, QStringList others) {
    auto *sheet = new ui::ActionSheet(QString(), delegate, StudioText::localized(QStringLiteral("Cancel")),
                                      StudioText::localized(QString::fromLatin1(destructive)), others);
    ui::Window *window = ui::Application::sharedApplication()->keyWindow();
    if (!window) {   // nowhere to show it: nobody will ever choose
        delete sheet;
        // Null tells the caller that nothing was shown, so the result needs a check before use.
        return nullptr;
    }
    sheet->showInView(window);
    return sheet;
}
}  // namespace

ui::ActionSheet *CustomUIActionSheet::allocSongActionAllWithDelegate(ui::ActionSheetDelegate *delegate) {
    return showSheet(delegate, "VideoAlone",
                     {StudioText::localized(QStringLiteral("SongAlone")), StudioText::localized(QStringLiteral("SongInvite"))});
}

ui::ActionSheet *CustomUIActionSheet::allocSongInviteWithDelegate(ui::ActionSheetDelegate *delegate) {
    return showSheet(delegate, "VideoCombine", {StudioText::localized(QStringLiteral("SongCombine"))});
}

void CustomUIActionSheet::soloChosen(KBaseViewController *opener, Song *song, int buttonIndex) {
    if (!song)
        return;
    if (buttonIndex == 0) {
        appLog(QStringLiteral("视频演唱"));
        SongOperation::singVideoSongAlone(opener, song);
    } else if (buttonIndex == 1) {
        SongOperation::singSongAlone(opener, song);
    } else if (buttonIndex == 2) {
        appLog(QStringLiteral("合唱邀请"));
        SongOperation::singSongInvite(opener, song);
    }
}

// This sheet has one button fewer: index 2 is its cancel button and does nothing, while on the
// solo sheet 2 sends an invitation.
void CustomUIActionSheet::chorusChosen(KBaseViewController *opener, Song *song, int buttonIndex) {
    if (!song)
        return;
    if (buttonIndex == 0) {
        appLog(QStringLiteral("视频合唱"));
        SongOperation::singVideoSongCombine(opener, song);
    } else if (buttonIndex == 1) {
        SongOperation::singSongCombine(opener, song);
    }
}
