#pragma once
// UserShareViewController: the page after a take in the older record room. It shows the song and
// how much of it was sung, uploads the work and opens the composer for it, adds a photo to the
// user's album, follows the upload's progress, and now and then asks for a rating.

#include "ImagePickerDelegate.h"
#include "AlertViewDelegate.h"
#include "KBaseViewController.h"

#include <QImage>

#include <memory>

class Song;
namespace ui {
class Button;
class Control;
class ProgressView;
}

class UserShareViewController : public KBaseViewController, public ImagePickerDelegate, public ui::AlertViewDelegate {
    Q_OBJECT
public:
    enum Tag { kPicture = 11, kSinger = 12, kSongName = 13, kTime = 14, kUpload = 15, kAddPhoto = 21, kOther = 22, kDone = 23, kChorus = 24 };
    static constexpr int kRatingPromptTag = 1;

    explicit UserShareViewController(QObject *parent = nullptr);
    ~UserShareViewController() override;

    void setSong(std::shared_ptr<Song> song) { song_ = std::move(song); }
    void setMixer(std::shared_ptr<Song> mixer) { mixer_ = std::move(mixer); }
    std::shared_ptr<Song> mixer() const { return mixer_; }
    void setSongPic(const QImage &picture) { songPic_ = picture; }
    void setTimeSongAlready(const QString &seconds) { timeSongAlready_ = seconds; }
    void setTimeSongTotalTime(const QString &seconds) { timeSongTotalTime_ = seconds; }
    ui::ProgressView *progressView() const { return progressView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void onButtonClick(ui::Control *sender);
    void uploadSong();
    void uploadSongInvite() { uploadSong(); }
    void uploadSongNoInvite() { uploadSong(); }
    void showAlertView();

    using KBaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;
    void didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) override;

private:
    void buildViews();
    void observeWork();
    // Swaps the work for the same work already queued for upload, which the upload reports on.
    void adoptQueuedWork();
    void onWorkStatus();
    void onPhotoStatus(int status);

    std::shared_ptr<Song> song_;
    std::shared_ptr<Song> mixer_;
    QImage songPic_;
    QString timeSongAlready_;
    QString timeSongTotalTime_;
    ui::ProgressView *progressView_ = nullptr;
    bool observingWork_ = false;
    int ratingCount_ = 0;
};
