#pragma once
// RecordFinishing: finishing a work on the recording screen: the checks before saving, the name,
// the share menu and each platform's share, and the cover taken from the picture library.
// Part of RecordRoomViewControllerV5, which owns it and whose state it works on.

#include <QString>

class ImagePicker;
class RecordRoomViewControllerV5;
namespace fnd {
class Value;
}
namespace ui {
class Control;
}

class RecordFinishing {
public:
    explicit RecordFinishing(RecordRoomViewControllerV5 &page) : page_(page) {}
    RecordFinishing(const RecordFinishing &) = delete;
    RecordFinishing &operator=(const RecordFinishing &) = delete;

    QString workRefusal() const;
    bool renameSong();
    void showShareView();
    void clickAction(ui::Control *item);
    void actionMenu();
    void getCaptureImage();
    void didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info);

private:
    RecordRoomViewControllerV5 &page_;
};
