#pragma once
// SuspensionTabView: the 50-point bar floating at the bottom of every tab with three 48 x 48
// buttons at x 24, 136 and 248 (menu, sing, player). One shared instance per process.

#include "View.h"

#include <QList>
#include <QStringList>

class SuspensionDelegate;
namespace ui {
class Button;
class Control;
}

class SuspensionTabView : public ui::View {
    Q_OBJECT
public:
    static SuspensionTabView *shareSuspensionTabView();
    explicit SuspensionTabView(const QRectF &frame);
    ~SuspensionTabView() override;

    void setButtonImages(const QStringList &normal, const QStringList &highlighted);
    void buttonClicked(ui::Control *button);
    void showSuspension();
    void hideSuspension();
    SuspensionDelegate *delegate() const { return delegate_; }
    void setDelegate(SuspensionDelegate *d) { delegate_ = d; }
    const QList<ui::Button *> &buttons() const { return buttons_; }

    // Tests: drop the shared instance.
    static void resetShared();

private:
    void initView();
    SuspensionDelegate *delegate_ = nullptr;
    QList<ui::Button *> buttons_;
};
