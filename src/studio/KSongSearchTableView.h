#pragma once
// KSongSearchTableView: the result table of the song search: the songs found (section 0) and a
// second group of songs under a title (section 1).

#include "KSongTableView.h"

class KSongSearchTableView : public KSongTableView {
    Q_OBJECT
public:
    explicit KSongSearchTableView(const QRectF &frame = QRectF());

    SongList songs;
    SongList otherSongs;
    QString otherTitle;

    int numberOfSectionsInTableView(ui::TableView *) override;
    int numberOfRowsInSection(ui::TableView *, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    bool canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return false; }
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return 58; }
    double heightForHeaderInSection(ui::TableView *, int section) override;
    ui::View *viewForHeaderInSection(ui::TableView *, int section) override;
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;

private:
    const SongList &section(int s) const { return s == 0 ? songs : otherSongs; }
};
