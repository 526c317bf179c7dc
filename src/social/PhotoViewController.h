#pragma once
// PhotoViewController: the album screen. A grid of one user's album (shared with the zone that
// opened it, so a deletion shows there too) that serves the album's pictures to the grid and to
// the paging viewer, and, in the signed-in user's own album, deletes a photo through the account
// and tells the viewer the outcome. One deletion at a time. Pairs without a photo id (an album
// handed over as addresses only) are never deleted.

#include "JQPhotoBrowserDataSource.h"
#include "JQThumbsViewController.h"
#include "Value.h"

#include <memory>

class Account;
class PhotoAlbum;
namespace ui {
class ActivityIndicatorView;
class ViewController;
}

class PhotoViewController : public JQThumbsViewController, public JQPhotoBrowserDataSource {
    Q_OBJECT
public:
    explicit PhotoViewController(QObject *parent = nullptr);
    ~PhotoViewController() override;

    // The set-up of the screen factory: {"imagesArray": [[big URL, small URL], ...], "titleName"}.
    static PhotoViewController *fromSetup(const fnd::Value &setup);
    // Wraps the album in the app's navigation and presents it over `presenter`'s root; the screens
    // below disappear until it is closed.
    static void present(ui::ViewController *presenter, PhotoViewController *album);

    QString titleName() const { return titleName_; }
    void setTitleName(const QString &t) { titleName_ = t; }
    std::shared_ptr<PhotoAlbum> imagesArray() const { return album_; }
    void setImagesArray(std::shared_ptr<PhotoAlbum> album);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willLoadThumbs() override;
    void didLoadThumbs() override;
    void doneButtonPressed();

    int numberOfPhotos() override;
    void imageAtIndex(int index, JQPhotoView *photoView) override;
    void thumbImageAtIndex(int index, JQThumbView *thumbView) override;
    void deleteImageAtIndex(int index) override;

    bool isDeleting() const { return deletingIndex_ >= 0; }

private:
    void onDeleteStatus(int status);

    QString titleName_;
    std::shared_ptr<PhotoAlbum> album_;
    std::shared_ptr<Account> m_account;
    QPointer<ui::ActivityIndicatorView> activityIndicatorView_;
    int deletingIndex_ = -1;
    QString deletingPid_;
};
