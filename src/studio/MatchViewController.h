#pragma once
// MatchViewController: the singing contest's page for the current contest's state: its info page
// in a web view before and during sign-up, an empty page while it runs or when it is over. Each
// built page is kept under its state and shown again when the state comes back.

#include "KBaseViewController.h"

#include <QMap>
#include <QPointer>
#include <memory>

class Match;

class MatchViewController : public KBaseViewController {
    Q_OBJECT
public:
    explicit MatchViewController(QObject *parent = nullptr);
    ~MatchViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void cancelRequest() override;

    Match *match() const { return match_.get(); }
    ui::View *baseView() const { return baseView_; }
    const QMap<QString, QPointer<ui::View>> &allViews() const { return allViews_; }
    void updateView();

private:
    void changeView(const QString &key);
    ui::View *pageFor(const QString &key, bool withWebView);

    std::unique_ptr<Match> match_;
    ui::View *baseView_ = nullptr;
    QMap<QString, QPointer<ui::View>> allViews_;   // pages off screen are owned here
};
