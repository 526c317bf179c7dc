#pragma once
// IpodMusicViewController: the songs of the user's own music folder, each with a sing button.
// The folder is read on a thread of its own (rows appear as they are read); a chosen file becomes
// an accompaniment the engine plays straight from the file. Outside a live room the user picks
// video singing, audio singing or a chorus invitation; inside one the song goes to the room
// ("notif_reqmic") to wait for the mic.
//
// The screen is also the delegate of a media exporter: a copy of the chosen file exported to
// Documents/LocalMusic/<name>.caf is sung from that copy. Nothing in the app starts an export;
// whoever does hands the exporter over with setMediaExporter.

#include "DCMediaExporter.h"
#include "KBaseViewController.h"
#include "MusicLibraryItem.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QPointer>

#include <memory>
#include <vector>

class BlankNotice;
class Song;
namespace media {
class MusicLibrary;
}
namespace ui {
class Control;
class TableView;
}

class IpodMusicViewController : public KBaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public DCMediaExporterDelegate {
    Q_OBJECT
public:
    explicit IpodMusicViewController(QObject *parent = nullptr);
    ~IpodMusicViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    ui::TableView *localMusicTableView() const;
    // The line shown in place of the rows once a walk of the folder found no song.
    BlankNotice *blankNotice() const;
    const std::vector<media::MusicLibraryItem> &mediaItems() const { return mediaItems_; }
    const media::MusicLibraryItem *selectedMediaItem() const { return selected_ ? &*selected_ : nullptr; }
    bool isLoading() const;

    void loadIpodSongs();
    // The accompaniment made from a file of the folder; `invite` for a chorus invitation.
    static std::shared_ptr<Song> songForItem(const media::MusicLibraryItem &item, bool invite = false);

    int numberOfRowsInSection(ui::TableView *table, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) override;

    // ---- the exported copy ----
    static QString getLocalMusicDirectory();
    // Where the selected item's copy goes: the LocalMusic folder and a name taken from the
    // item's address (its query without "id=", letters, digits, '-' and '_' only; the address's
    // digest when that leaves nothing) with ".caf". Empty without a selected item.
    QString getQueryString() const;
    static QString exportPathFor(const QUrl &assetURL);
    QUrl exportURLForMediaItem() const;
    // True when the copy exists; otherwise makes the folder and answers false.
    bool checkFileIsExist() const;
    void setMediaExporter(std::unique_ptr<DCMediaExporter> exporter);
    DCMediaExporter *mediaExporter() const { return mediaExporter_.get(); }
    void selectMediaItem(int row);
    // Opens the recording screen on the exported copy.
    using KBaseViewController::pushRecordRoom;
    void pushRecordRoom();
    void exporterCompleted(DCMediaExporter *exporter) override;
    void exporterError(DCMediaExporter *exporter) override;

    void dealWithMediaItem(ui::Control *sender);
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;

private:
    // The window owns the table and may delete it before this screen: a guarded reference.
    QPointer<ui::TableView> localMusicTableView_;
    QPointer<BlankNotice> blank_;
    std::unique_ptr<media::MusicLibrary> library_;
    std::vector<media::MusicLibraryItem> mediaItems_;
    std::optional<media::MusicLibraryItem> selected_;
    std::unique_ptr<DCMediaExporter> mediaExporter_;
    bool freshQuery_ = false;
};
