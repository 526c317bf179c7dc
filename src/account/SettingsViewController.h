#pragma once
// The settings list: the account row (login for an anonymous user, the binding screen for a
// logged-in one), video settings, clearing the cache, about, the terms, rating and feedback mail,
// the microphone's delay (the sound device's round trip measured in the background, its progress
// and result shown in the row), with the promotion banner when the server allows it.

#include "KBaseViewController.h"
#include "TableView.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class Account;
class KSNSCenter;
class OnOffSwitch;
namespace fnd {
struct KeyChange;
}
namespace ui {
class TableView;
class View;
}

class SettingsViewController : public KBaseViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kBannerTag = 7301;
    // A new clearing is possible this long after the previous one ended.
    static constexpr double kCacheBusySeconds = 5.0;
    static constexpr int kSoundRow = 7;

    explicit SettingsViewController(QObject *parent = nullptr);
    ~SettingsViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didReceiveMemoryWarning() override;
    void cancelRequest() override;

    void updateLogginButton();
    void clearCache();
    void setCacheBusy() { isCacheBusy = false; }
    bool cacheBusy() const { return isCacheBusy; }
    void pushAboutView();
    void showAccountBound();
    void sendEmailTo(const QString &to, const QString &subject, const QString &body);
    void rateApp();   // the app's store page; says why when there is none or it cannot open
    void logOut();
    void checkADV();
    void showADVBanner();
    // Measures the sound device's round trip off the main thread (one run at a time); the row
    // shows the progress, then the stored figure or "未校准".
    void calibrateSound();
    bool soundCalibrating() const { return calibrating_; }
    // The last progress the run reported (kept after it ends).
    double calibrationProgress() const { return calibrationProgress_; }
    QString soundRowText() const;

    // The mailto URL the feedback row opens.
    static QString mailtoURL(const QString &to, const QString &subject, const QString &body);

    // ---- table ----
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return 50; }
    double heightForHeaderInSection(ui::TableView *, int) override { return 0; }
    double heightForFooterInSection(ui::TableView *, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

    ui::TableView *tableView() const { return m_tableView; }
    QStringList rowTexts() const { return m_arrTextGroup3; }
    QStringList rowImages() const { return m_arrImageGroup3; }
    ui::View *banner() const { return banner_; }
    OnOffSwitch *bannerSwitch() const { return onOffswitch.get(); }

private:
    void observeNotifications();
    void switchStatus(const fnd::KeyChange &change);
    void cacheCleared();
    void soundCalibrationProgress(double fraction);
    void soundCalibrated(int status);
    void refreshSoundRow();

    QPointer<ui::TableView> m_tableView;
    QPointer<ui::View> banner_;
    QStringList m_arrTextGroup3, m_arrImageGroup3;
    std::unique_ptr<KSNSCenter> snsCenter;
    std::unique_ptr<Account> accountAPI;
    std::unique_ptr<OnOffSwitch> onOffswitch;
    bool isCacheBusy = false;
    bool observing_ = false;
    bool calibrating_ = false;
    double calibrationProgress_ = 0;
};
