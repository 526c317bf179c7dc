#pragma once
// PostDetailActions: the post detail page's actions: the bottom bar (refresh, comment, forward,
// favourite, report), the composer for a comment, forward or chorus collect, the chorus list, an
// author's page from a face, the report sheet and its written reason, the favourite request, and
// the spinner a button shows while its request runs.
// Belongs to UserInfoViewController, which owns it and whose state it works on.

#include <QString>

#include <functional>

class UserInfoViewController;
namespace ui {
class ActionSheet;
class ActivityIndicatorView;
class AlertView;
class Button;
class Control;
}

class PostDetailActions {
public:
    explicit PostDetailActions(UserInfoViewController &page) : page_(page) {}
    PostDetailActions(const PostDetailActions &) = delete;
    PostDetailActions &operator=(const PostDetailActions &) = delete;

    void buildBottomBar(double width, double height);
    void onBottomBtnClicked(ui::Control *sender);
    void openComposer(int type, const QString &title, bool withFcid);
    void onCollectChorusControlClicked();
    void toFanchangView();
    void onFaceViewClick(ui::Control *sender);

    void showActionSheetViewReport();
    // Whether the sheet was the report sheet (and so handled here).
    bool reportSheetClicked(ui::ActionSheet *sheet, int buttonIndex);
    void reasonPromptDismissed(ui::AlertView *alert, int buttonIndex);
    void reportUser(const QString &reason);

    // Favourites or unfavourites the shown post through the page's own post object; `done`
    // hears whether the server agreed, and the favourited ids follow the change.
    void sendFavourite(bool undo, std::function<void(bool ok)> done);
    ui::ActivityIndicatorView *beginIndicator(ui::Button *button);
    void endIndicator(ui::Button *button);

private:
    void requireLogin(std::function<void()> then);
    void favouriteClicked();

    UserInfoViewController &page_;
};
