#pragma once
// What the two song pickers (the studio hub and the room's song request panel) show around their
// lists: the search row (the song search and the songs of the music folder), the picked tab's
// badge with the "notif_new_download" observer that raises it, and the empty-list notice. Each
// screen owns one and keeps its own operations (`setBadge`, `showBlankView`, `searchSongs`),
// which forward here.

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class KBaseViewController;
class KSongTableView;
class KUISegmentControlView;
namespace ui {
class Button;
class Label;
class View;
}

class SongPickerFrame {
public:
    // `owner` holds this frame, observes the notification and pushes the search.
    explicit SongPickerFrame(KBaseViewController *owner);
    SongPickerFrame(const SongPickerFrame &) = delete;
    SongPickerFrame &operator=(const SongPickerFrame &) = delete;

    // The search row at `y`, `width` wide, in `parent`; `outlined`: the search button has a thin
    // border. The taps call `onSearch` and `onIpod`.
    void buildSearchRow(ui::View *parent, double y, double width, bool outlined, std::function<void()> onSearch,
                        std::function<void()> onIpod);
    // The empty-list notice at `y` across `width` of `parent`, hidden.
    void buildBlankView(ui::View *parent, double y, double width);

    // The tabs whose picked tab (1) carries the badge; from `observeNewDownloads` (called after
    // `setSegments`) a new download raises it while the view is loaded (the notification may come
    // from the download's own thread).
    void setSegments(KUISegmentControlView *control);
    void observeNewDownloads();
    void stopObservingNewDownloads();
    // The badge of tab 1: the downloads queued since the picked tab was last opened, or none.
    void setBadge();

    // `list` has songs: the notice hides; empty: it shows `text` in front of the lists.
    void showBlankFor(KSongTableView *list, const QString &text);
    void hideBlank();

    // Pushes the song search; `roomID` when the search picks for a room.
    void pushSearch(const std::optional<QString> &roomID);

    ui::Button *searchButton() const;
    ui::Button *ipodButton() const;
    ui::View *blankView() const;
    ui::Label *blankLabel() const;

private:
    KBaseViewController *owner_;
    QPointer<KUISegmentControlView> segments_;
    QPointer<ui::Button> searchButton_;
    QPointer<ui::Button> ipodButton_;
    QPointer<ui::View> blankView_;
    QPointer<ui::Label> blankLabel_;
};
