#pragma once
// BzDetailTableView: the accompaniment page's table: a 106 pt header with the singer's pictures,
// the names and the download / sing button over the works sung on the accompaniment, drawn as
// compact post rows. The header downloads its song exactly as a song row does and offers the solo
// sheet once it is local.

#include "Button.h"
#include "KSimpleProgressView.h"
#include "Label.h"
#include "UIAsyncImageView.h"
#include "ItemDownloads.h"
#include "KTableDelegate.h"
#include "KAccompanyWeiboTableView.h"

#include <QPointer>

#include <memory>
#include <vector>

class KBaseViewController;
class Song;
class WeiBo;

// What the page that hosts the table answers beyond paging.
class BzTableMoreDelegate : public KTableDelegate {
public:
    virtual void getHistoryPopular() = 0;
    virtual void popView() = 0;
};

class BzDetailTableView : public KAccompanyWeiboTableView, public ItemDownloadListener {
    Q_OBJECT
public:
    explicit BzDetailTableView(const QRectF &frame = QRectF());
    ~BzDetailTableView() override;

    std::shared_ptr<Song> song() const { return song_; }
    void setSong(const std::shared_ptr<Song> &s) { song_ = s; }

    // The header's parts (null before the header was built).
    ui::Button *dButton() const { return dButton_; }
    KSimpleProgressView *progressView() const { return progressView_; }
    ui::Label *singerName() const { return singerName_; }
    ui::Label *songName() const { return songName_; }
    UIAsyncImageView *imageView() const { return imageView_; }
    UIAsyncImageView *backgroundImageView() const { return backgroundImageView_; }
    // The today / all-time segments and the back button.
    ui::Button *segment(int index) const { return index == 0 ? todaySegment_ : historySegment_; }
    ui::Button *backButton() const { return backButton_; }

    void reloadData() override;
    void onDownload();
    // Either segment: the all-time works reload from their first page.
    void segClick();
    void onBackButtonClicked();

    double heightForHeaderInSection(ui::TableView *, int section) override { return section == 0 ? 106 : 0; }
    ui::View *viewForHeaderInSection(ui::TableView *, int section) override;
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;

    using KAccompanyWeiboTableView::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;
    void progressChanged(Song *item, float progress) override;
    void downloadFinished(Song *item) override;
    void downloadError(Song *item) override;

private:
    void showButton(const QString &title, const char *background);
    void showProgress(float value);
    void showSegments();
    bool isMine(Song *item) const;

    std::shared_ptr<Song> song_;
    QPointer<ui::Button> dButton_;
    QPointer<KSimpleProgressView> progressView_;
    QPointer<ui::Label> singerName_;
    QPointer<ui::Label> songName_;
    QPointer<UIAsyncImageView> imageView_;
    QPointer<UIAsyncImageView> backgroundImageView_;
    QPointer<ui::Button> todaySegment_, historySegment_, backButton_;
};
