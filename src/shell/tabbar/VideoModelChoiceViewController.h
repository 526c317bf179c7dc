#pragma once
// The video playback setting ("VideoModel": 0 only on Wi-Fi, 1 always, 2 never). Three rows when
// the server allows video on cellular networks ("showVideo3G"), else two (Wi-Fi only, never).

#include "KBaseViewController.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QStringList>

#include <memory>

class DeviceInformation;
namespace ui {
class TableView;
}

class VideoModelChoiceViewController : public KBaseViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit VideoModelChoiceViewController(QObject *parent = nullptr);
    ~VideoModelChoiceViewController() override;

    void viewDidLoad() override;
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

    ui::TableView *videoModelTableView() const { return table_; }
    QStringList modelArray() const { return rows_; }
    int currentIndex() const { return current_; }
    bool isVideoOn() const { return videoOn_; }

private:
    std::unique_ptr<DeviceInformation> deviceInfo_;
    QStringList rows_;
    int current_ = 0;
    bool videoOn_ = false;
    ui::TableView *table_ = nullptr;
};
