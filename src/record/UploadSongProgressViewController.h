#pragma once
// The small panel the post composer lays over itself while a recorded work uploads: a bar with a
// percentage text refreshed every 0.1 s from the session's upload progress, "上传本站成功" when
// the work (and its covers) are up, and a cancel button that stops the upload. The panel closes
// itself 0.5 s after success, at once when the upload pauses, and on cancel. The composer makes it
// once, adds it as a child screen and adds its view; every appearance restarts the refresh.

#include "KBaseViewController.h"

#include <functional>
#include <memory>

class KSimpleProgressView;
class Song;
namespace fnd {
class Timer;
}
namespace ui {
class Button;
class Label;
}

class UploadSongProgressViewController : public KBaseViewController {
    Q_OBJECT
public:
    static constexpr double kTick = 0.1;

    explicit UploadSongProgressViewController(QObject *parent = nullptr);
    ~UploadSongProgressViewController() override;

    void setUploadSong(std::shared_ptr<Song> song) { uploadSong_ = std::move(song); }
    std::shared_ptr<Song> uploadSong() const { return uploadSong_; }
    void setCancelButtonClicked(std::function<void()> block) { cancelButtonClicked_ = std::move(block); }

    ui::Button *cancelButton() const { return cancelButton_; }
    ui::Label *progressLabel() const { return progressLabel_; }
    KSimpleProgressView *progressView() const { return progressView_; }
    bool isTimerRunning() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;

    void buttonClicked();
    void startTimer();
    void closeTimer();
    void onTimerUpdate();
    void updateProgressView();
    void popUploadSongProgressViewController();
    void moveToParentViewController();

private:
    std::shared_ptr<Song> uploadSong_;
    std::function<void()> cancelButtonClicked_;
    ui::Button *cancelButton_ = nullptr;
    ui::Label *progressLabel_ = nullptr;
    KSimpleProgressView *progressView_ = nullptr;
    std::unique_ptr<fnd::Timer> timer_;
    bool closing_ = false;
};
