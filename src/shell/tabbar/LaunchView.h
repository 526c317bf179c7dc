#pragma once
// LaunchView: the tappable launch picture the home page lays over the window. The picture shows
// only when the item's image is already in the image cache; it is fetched in every case, so a
// new picture appears at a later launch.

#include "RadioItem.h"
#include "View.h"

class LaunchViewDelegate;
class UIAsyncImageView;

class LaunchView : public ui::View {
    Q_OBJECT
public:
    static constexpr int kLaunchTag = 10001;
    explicit LaunchView(const QRectF &frame);

    const RadioItem &item() const { return item_; }
    void setItem(const RadioItem &item) { item_ = item; }
    LaunchViewDelegate *launchDelegate() const { return delegate_; }
    void setLaunchDelegate(LaunchViewDelegate *d) { delegate_ = d; }

    void showLaunchImageView();
    void onLaunchImageViewClicked();
    // Removes the first view tagged 10001 in the key window.
    static void removeLaunchImageView();

private:
    RadioItem item_;
    LaunchViewDelegate *delegate_ = nullptr;
    UIAsyncImageView *loader_ = nullptr;
};
