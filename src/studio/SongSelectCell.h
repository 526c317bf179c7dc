#pragma once
// SongSelectCell: the accompaniment row. It shows one accompaniment (name, singer, picture, how
// many works were sung on it, the lyric badge), downloads it with its lyrics behind a progress
// bar, and answers a tap on its one button by starting or resuming the download, offering the
// sing-mode sheet, or (while a live room is open) handing the song to the room for the mic.
// Its state is never stored: every bind derives it again from the item downloader.
//
// The layouts are built in code, by name: "SongSimpleCell" and "SongSearchCell" (58 pt),
// "SongSelectCell" (76 pt, with the coloured stripe) and "DareVizozuCell" (58 pt).

#include "ActionSheetDelegate.h"
#include "ItemDownloads.h"
#include "TableViewCell.h"

#include <QPointer>

#include <memory>

class KBaseViewController;
class KSimpleProgressView;
class KTableViewButton;
class Song;
class UIAsyncImageView;
namespace ui {
class ImageView;
class Label;
}

class SongSelectCell : public ui::TableViewCell, public ItemDownloadListener, public ui::ActionSheetDelegate {
    Q_OBJECT
public:
    SongSelectCell(const QString &layout, const QString &reuseIdentifier);
    ~SongSelectCell() override;

    static double heightForLayout(const QString &layout);

    KTableViewButton *diangeButton() const { return diangeButton_; }
    UIAsyncImageView *headImageView() const { return headImageView_; }
    ui::Label *songNameLabel() const { return songNameLabel_; }
    ui::Label *singerNameLabel() const { return singerNameLabel_; }
    ui::Label *fanchangNumberLabel() const { return fanchangNumberLabel_; }
    KSimpleProgressView *progressView() const { return progressView_; }
    ui::ImageView *colorImageView() const { return colorImageView_; }
    ui::ImageView *backgroundImageView() const { return backgroundImageView_; }
    ui::ImageView *lastCellShadow() const { return lastCellShadow_; }
    ui::ImageView *lyrcTypeImageView() const { return lyrcTypeImageView_; }
    std::shared_ptr<Song> downloadSong() const { return downloadSong_; }
    KBaseViewController *viewController() const;
    void setViewController(KBaseViewController *c);
    QString roomID() const { return roomID_; }
    void setRoomID(const QString &r) { roomID_ = r; }

    void cellForSong(const std::shared_ptr<Song> &song);
    void downLoadSongs();
    void actionMenuInvite(bool invite);
    // Removes the accompaniment from the download list and deletes its download and files.
    void deleteItem();
    // The name label as wide as its text, at most `maxWidth`; the singer hidden.
    void showNameOnly(double maxWidth);
    // What deleteItem does, for a song without a row.
    static void deleteDownload(Song &song);

    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;
    void progressChanged(Song *item, float progress) override;
    void downloadFinished(Song *item) override;
    void downloadError(Song *item) override;

private:
    void layoutName();
    void showButton(const QString &title, const char *background);
    void showProgress(float value);

    KTableViewButton *diangeButton_ = nullptr;
    UIAsyncImageView *headImageView_ = nullptr;
    ui::Label *songNameLabel_ = nullptr;
    ui::Label *singerNameLabel_ = nullptr;
    ui::Label *fanchangNumberLabel_ = nullptr;
    KSimpleProgressView *progressView_ = nullptr;
    ui::ImageView *colorImageView_ = nullptr;
    ui::ImageView *backgroundImageView_ = nullptr;
    ui::ImageView *lastCellShadow_ = nullptr;
    ui::ImageView *lyrcTypeImageView_ = nullptr;
    std::shared_ptr<Song> downloadSong_;
    // The song a sheet was offered for: the row may be bound to another song before a choice.
    std::shared_ptr<Song> offeredSong_;
    QPointer<QObject> viewController_;
    QString roomID_;
};
