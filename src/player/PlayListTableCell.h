#pragma once
// One row of a play-list table: song, singer and performers, the playing mark, the shadow under
// the last row, and the download button with its progress bar. The row listens to its item's
// download and follows its state (download, downloading with "已下载N%", resume "续传",
// downloaded).

#include "DownloadDelegate.h"
#include "PlayItemDelegate.h"
#include "TableViewCell.h"

class KSimpleProgressView;
namespace ui {
class Button;
class ImageView;
class Label;
class View;
}

class PlayListTableCell : public ui::TableViewCell, public DownloadDelegate {
public:
    static constexpr double kRowHeight = 69;
    static constexpr double kLabelsWidth = 244;   // song + gap + singer never wider

    explicit PlayListTableCell(const QString &reuseIdentifier);
    ~PlayListTableCell() override;

    void setPlayItem(const PlayItem &item);
    PlayItem playItem() const { return item_; }
    void setShowsShadow(bool shows);
    // While editing, the download button and its bar give their place to the reorder grip.
    void setEditing(bool editing, bool animated) override;
    using ui::TableViewCell::setEditing;
    void initPlayListCell();
    void onDownload();
    void deleteItem();

    void progressChanged(FileDownloadManager *, const PlayItem &item, float progress) override;
    void downloadFinished(FileDownloadManager *, const PlayItem &item) override;
    void downloadError(FileDownloadManager *, const PlayItem &item) override;

    ui::Label *songsNameLabel() const { return songs_; }
    ui::Label *singerNameLabel() const { return singer_; }
    ui::Label *fanchangNameLabel() const { return fanchang_; }
    ui::View *currentPlayView() const { return playing_; }
    ui::Button *downloadBtn() const { return button_; }
    KSimpleProgressView *simpleProgress() const { return progress_; }
    ui::ImageView *shadowImageView() const { return shadow_; }
    static QString percentText(float progress);

private:
    void showProgress(float progress);
    void showResume();
    void showDownloaded();
    void verifyCodeArrived(const PlayItem &item, bool failed);

    PlayItem item_;
    ui::Label *songs_ = nullptr;
    ui::Label *singer_ = nullptr;
    ui::Label *fanchang_ = nullptr;
    ui::View *playing_ = nullptr;
    ui::Button *button_ = nullptr;
    KSimpleProgressView *progress_ = nullptr;
    ui::ImageView *shadow_ = nullptr;
};
