/*
 * Lists the songs of the music folder in a table and turns a tapped row into a song to sing. Each
 * appearance of the screen starts a library query whose batches fill mediaItems_, and the table
 * methods read that list by row number. A tap copies the row's item into selected_; then the song
 * is either posted as a notification, when the living mode is not zero, or an action sheet asks
 * how to sing and its answer opens the recording room. A second path serves a media exporter: it
 * derives a .caf path from selected_ and opens the room on that file.
 */
#include "IpodMusicViewController.h"

#include "ActionSheet.h"
#include "BlankNotice.h"
#include "Paths.h"
#include "ViewControllerCustom.h"
#include "Application.h"
#include "Image.h"
#include "KTableViewButton.h"
#include "Label.h"
#include "ModelFactory.h"
#include "MusicLibrary.h"
#include "NotificationCenter.h"
#include "ScreenCommon.h"
#include "Song.h"
#include "SongSelectCell.h"
#include "StudioText.h"
#include "SystemLog.h"
#include "TableView.h"
#include "Window.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace {
const QString kMusicCellLayout = QStringLiteral("SongSimpleCell");

// The byte arrays made by toUtf8 live until the whole call ends, so the bare pointers stay valid
// while the line is logged.
void logMusicItem(const media::MusicLibraryItem &item) {
    fnd::systemLogf("title is %s artist is %s", item.title.toUtf8().constData(), item.artist.toUtf8().constData());
}
}  // namespace

IpodMusicViewController::IpodMusicViewController(QObject *parent)
    : KBaseViewController(parent), library_(std::make_unique<media::MusicLibrary>()) {}

// Defined here because the header only forward-declares MusicLibrary, and the unique_ptr needs the
// complete type to delete it.
IpodMusicViewController::~IpodMusicViewController() = default;

void IpodMusicViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    localMusicTableView_ = new ui::TableView(view()->bounds());
    localMusicTableView_->setAutoresizingMask(ui::FlexibleHeight | ui::FlexibleWidth);
    localMusicTableView_->setSeparatorStyle(ui::TableView::SeparatorStyleNone);
    localMusicTableView_->setDataSource(this);
    localMusicTableView_->setDelegate(this);
    view()->addSubview(localMusicTableView_);
    blank_ = new BlankNotice(view()->bounds(), QStringLiteral("音乐文件夹里还没有歌曲"));
    // Added after the table, so it lies over the rows; loadIpodSongs hides it as soon as there is
    // a song to show.
    view()->addSubview(blank_);
}

void IpodMusicViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    // Shown before the query starts, because the query's callback is what hides it again.
    common::showActivityIndicator(this);
    loadIpodSongs();
    common::hideTabBar(this, true);
}

ui::TableView *IpodMusicViewController::localMusicTableView() const { return localMusicTableView_.data(); }

BlankNotice *IpodMusicViewController::blankNotice() const { return blank_.data(); }

bool IpodMusicViewController::isLoading() const { return library_->isRunning(); }

void IpodMusicViewController::loadIpodSongs() {
    // The folder is read again each time; the rows of the last walk stay until the new walk
    // reports its first songs (or ends with none).
    freshQuery_ = true;
    // The callback may run several times per query. With 12 old rows and batches of 0, 5 and 3,
    // the empty first one leaves the 12 alone, the second clears them and leaves 5, and the third
    // appends to make 8.
    library_->query(media::MusicLibrary::musicDirectory(), [this](std::vector<media::MusicLibraryItem> items, bool finished) {
        // Runs on the main thread, and only while this screen (which owns the query) lives.
        if (freshQuery_ && (!items.empty() || finished)) {
            mediaItems_.clear();
            freshQuery_ = false;
        }
        for (auto &item : items)
            mediaItems_.push_back(std::move(item));
        if (!mediaItems_.empty() || finished)
            common::hideActvityIndicator(this);
        // Until the walk ends an empty list may still fill: the notice waits for its end.
        if (blank_ && (!mediaItems_.empty() || finished))
            blank_->setHidden(!mediaItems_.empty());
        // Reloaded on each report, after the list has changed, so that the row numbers held by the
        // cells' buttons match mediaItems_ again.
        if (localMusicTableView_)
            localMusicTableView_->reloadData();
    });
}

std::shared_ptr<Song> IpodMusicViewController::songForItem(const media::MusicLibraryItem &item, bool invite) {
    auto song = ModelFactory::make<Song>();
    song->setUid(QStringLiteral("-1"));
    song->setName(item.title);
    song->setSinger(item.artist);
    song->setIpodSongURL(item.assetURL);
    // The time is stored as text in whole thousandths: a duration of 215 gives "215000". A zero or
    // negative duration falls back to "300000".
    const long long ms = static_cast<long long>(item.duration * 1000);
    song->setTimeInfo(ms > 0 ? QString::number(ms) : QStringLiteral("300000"));
    song->setIsInvite(invite);
    return song;
}

int IpodMusicViewController::numberOfRowsInSection(ui::TableView *, int) { return int(mediaItems_.size()); }

double IpodMusicViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return 61; }

ui::TableViewCell *IpodMusicViewController::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) {
    auto *cell = qobject_cast<SongSelectCell *>(table->dequeueReusableCellWithIdentifier(kMusicCellLayout));
    // Target, title and colours are set once, when a cell is made. A reused cell keeps them, and
    // the lines after this block refill what differs from row to row.
    if (!cell) {
        cell = new SongSelectCell(kMusicCellLayout, kMusicCellLayout);
        KTableViewButton *button = cell->diangeButton();
        button->removeTarget(cell);   // this list sings from the file; there is nothing to download
        button->addTarget(this, &IpodMusicViewController::dealWithMediaItem, ui::ControlEventTouchUpInside);
        button->setTitle(QStringLiteral("演唱"));
        button->setBackgroundImage(ui::Image::named(QStringLiteral("findSong_sing.png")));
        button->setTitleColor(QColor(132, 78, 130), ui::ControlStateHighlighted);
        auto *selected = new ui::View(cell->bounds());
        selected->setBackgroundColor(QColor(216, 199, 233));
        cell->setSelectedBackgroundView(selected);
    }
    const int row = indexPath.row;
    // A row outside the list still gets a cell, just not a filled one, so the table is not handed
    // a null.
    if (row < 0 || row >= int(mediaItems_.size()))
        return cell;
    const media::MusicLibraryItem &item = mediaItems_[size_t(row)];
    cell->songNameLabel()->setText(item.title);
    cell->showNameOnly(230);
    cell->fanchangNumberLabel()->setText(item.artist);
    cell->fanchangNumberLabel()->setHidden(false);
    // With 8 songs the shadow shows on row 7 alone. It is set both ways because a reused cell may
    // have been the last row before.
    cell->lastCellShadow()->setHidden(row != int(mediaItems_.size()) - 1);
    cell->singerNameLabel()->setHidden(true);
    cell->lyrcTypeImageView()->setHidden(true);
    cell->progressView()->setHidden(true);
    cell->diangeButton()->setHidden(false);
    // dealWithMediaItem receives nothing but the button, so the button has to carry its row and be
    // given the new one at each reuse.
    cell->diangeButton()->row = row;
    cell->diangeButton()->indexPath = indexPath;
    return cell;
}

// ---- the exported copy ----

QString IpodMusicViewController::getLocalMusicDirectory() { return fnd::paths::documents() + QStringLiteral("/LocalMusic"); }

QString IpodMusicViewController::getQueryString() const { return selected_ ? exportPathFor(selected_->assetURL) : QString(); }

// A query of "id=12/../3" loses "id=", then the dots and slashes, and ends as LocalMusic/123.caf.
QString IpodMusicViewController::exportPathFor(const QUrl &assetURL) {
    // The name comes from outside (the item's address): nothing in it may reach another folder.
    QString name = assetURL.query(QUrl::FullyDecoded).remove(QStringLiteral("id="));
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")));
    // An address without a usable query gets the 32 hex digits of its digest, so the same address
    // leads to the same file again and the cut to 64 characters below does not touch it.
    if (name.isEmpty())
        name = QString::fromLatin1(QCryptographicHash::hash(assetURL.toEncoded(), QCryptographicHash::Md5).toHex());
    return getLocalMusicDirectory() + QLatin1Char('/') + name.left(64) + QStringLiteral(".caf");
}

// Without a selected item the path is empty, and fromLocalFile then gives an empty URL.
QUrl IpodMusicViewController::exportURLForMediaItem() const {
    const QUrl url = QUrl::fromLocalFile(getQueryString());
    fnd::systemLogf("url is %s", qPrintable(url.toString()));
    return url;
}

bool IpodMusicViewController::checkFileIsExist() const {
    const QString path = getQueryString();
    if (!path.isEmpty() && QFileInfo::exists(path))
        return true;
    QDir().mkpath(getLocalMusicDirectory());
    return false;
}

void IpodMusicViewController::setMediaExporter(std::unique_ptr<DCMediaExporter> exporter) {
    // The screen takes ownership, and an exporter held before is destroyed here. Passing null just
    // drops the old one.
    mediaExporter_ = std::move(exporter);
    if (mediaExporter_)
        mediaExporter_->setDelegate(this);
}

// Selects without opening anything. A row out of range leaves the former selection in place.
void IpodMusicViewController::selectMediaItem(int row) {
    if (row >= 0 && row < int(mediaItems_.size()))
        selected_ = mediaItems_[size_t(row)];
}

void IpodMusicViewController::pushRecordRoom() {
    if (!selected_)
        return;
    auto song = ModelFactory::make<Song>();
    song->setFileURL(exportURLForMediaItem());
    song->setUid(QStringLiteral("-1"));
    song->setName(selected_->title);
    fnd::systemLogf("exporterCompleted");
    fnd::Value setup = song->toDict();
    setup.set(QStringLiteral("fileURL"), song->fileURL().toString());
    // The base class overload does the pushing; this one without parameters builds the setup from
    // selected_.
    KBaseViewController::pushRecordRoom(setup);
}

// The exporter argument is not read: the room opens on selected_, which must still be the exported
// item at this point.
void IpodMusicViewController::exporterCompleted(DCMediaExporter *) {
    pushRecordRoom();
    vccustom::removeSimpleHUD(this);
}

void IpodMusicViewController::exporterError(DCMediaExporter *) { vccustom::removeSimpleHUD(this); }

void IpodMusicViewController::dealWithMediaItem(ui::Control *sender) {
    auto *button = qobject_cast<KTableViewButton *>(sender);
    // The row was stored when the cell was filled, so it is checked against the list as it is now.
    if (!button || button->row < 0 || button->row >= int(mediaItems_.size()))
        return;
    // A copy, not a reference into mediaItems_: a reload may clear the list while the action sheet
    // waits for its answer.
    selected_ = mediaItems_[size_t(button->row)];
    if (StudioText::livingMode() != 0) {
        logMusicItem(*selected_);
        const std::shared_ptr<Song> song = songForItem(*selected_);
        // The observers get a bare pointer; the local shared_ptr keeps the song alive until post
        // returns.
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_reqmic"), song.get());
        return;
    }
    ui::Window *window = ui::Application::sharedApplication()->firstWindow();
    if (!window)
        return;
    auto *sheet = new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QStringLiteral("视频演唱"),
                                      {QStringLiteral("音频演唱"), QStringLiteral("合唱邀请")});
    sheet->showInView(window);
}

// Index 0 opens the room with true as the second argument, 1 and 2 with false, and 2 also marks
// the song as an invitation. Other indexes do nothing.
void IpodMusicViewController::clickedButtonAtIndex(ui::ActionSheet *, int buttonIndex) {
    if (!selected_ || buttonIndex < 0 || buttonIndex > 2)
        return;
    logMusicItem(*selected_);
    const std::shared_ptr<Song> song = songForItem(*selected_, buttonIndex == 2);
    fnd::Value setup = song->toDict();
    setup.set(QStringLiteral("ipodSongURL"), song->ipodSongURL().toString());
    if (buttonIndex == 0)
        pushRecordRoom(setup, true);
    else
        pushRecordRoom(setup, false);
}
