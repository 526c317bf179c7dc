#pragma once
// XJImageViewController: a screen to try the filter camera on: a 320 x 640 view with the
// camera's preview (front camera, 640 x 480, look 1) and a white "aaaa" label on top. Without a
// camera it shows only the label.

#include "ViewController.h"

#include <memory>

class XJCameraFilter;

class XJImageViewController : public ui::ViewController {
    Q_OBJECT
public:
    XJImageViewController();
    ~XJImageViewController() override;

    void loadView() override;
    void viewDidLoad() override;

    bool shouldLaunchAsAVideoRecorder() const { return shouldLaunchAsAVideoRecorder_; }
    void setShouldLaunchAsAVideoRecorder(bool on) { shouldLaunchAsAVideoRecorder_ = on; }
    bool shouldLaunchAshighQualityVideo() const { return shouldLaunchAshighQualityVideo_; }
    void setShouldLaunchAshighQualityVideo(bool on) { shouldLaunchAshighQualityVideo_ = on; }

    XJCameraFilter *camera() const { return camera_.get(); }

private:
    std::unique_ptr<XJCameraFilter> camera_;
    bool shouldLaunchAsAVideoRecorder_ = false;
    bool shouldLaunchAshighQualityVideo_ = false;
};
