#pragma once
// MainPageButtonsView: the full-screen main-page menu. Its buttons form two columns (the first
// half left, the rest right) that fly in from both sides; a close button and a settings button
// sit in the top corners; a touch outside the buttons closes the menu, and the delegate hears
// mainPageHidded once the hide animation has finished.

#include "View.h"

#include <QList>

class MainPageButtonsDelegate;
namespace ui {
class Button;
class Control;
class ImageView;
}

class MainPageButtonsView : public ui::View {
    Q_OBJECT
public:
    explicit MainPageButtonsView(const QRectF &frame);

    void setMenuButtons(const QList<ui::Button *> &buttons);
    const QList<ui::Button *> &menuButtons() const { return menuButtons_; }
    void show();
    void hide();
    void animationShow();
    void animationHide();
    void nearFrames();
    void farFrames();
    void mainPageButtonClicked(ui::Control *button);
    void mainPageHelpButtonClicked();
    void mainPageSettingButtonClicked();
    void mainPageButtonsRemoved();
    void touchesBegan(const ui::Touch &touch) override;

    MainPageButtonsDelegate *delegate() const { return delegate_; }
    void setDelegate(MainPageButtonsDelegate *d) { delegate_ = d; }
    double topMargin() const { return topMargin_; }
    void setTopMargin(double v) { topMargin_ = v; }
    double leftMargin() const { return leftMargin_; }
    void setLeftMargin(double v) { leftMargin_ = v; }
    double itemHorizonGap() const { return hGap_; }
    void setItemHorizonGap(double v) { hGap_ = v; }
    double itemVerticalGap() const { return vGap_; }
    void setItemVerticalGap(double v) { vGap_ = v; }
    ui::Button *helpButton() const { return help_; }
    ui::Button *settingButton() const { return setting_; }
    ui::ImageView *backgroundView() const { return background_; }

private:
    bool hidden_ = false;   // a hide has begun: later hides do nothing until the next show
    QList<ui::Button *> menuButtons_;
    ui::Button *help_ = nullptr;
    ui::Button *setting_ = nullptr;
    ui::ImageView *background_ = nullptr;
    MainPageButtonsDelegate *delegate_ = nullptr;
    double topMargin_ = 0, leftMargin_ = 0, hGap_ = 0, vGap_ = 0;
};
