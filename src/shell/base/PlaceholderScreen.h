#pragma once
// A stand-in for a screen whose subsystem has not been built: it shows its title (or class
// name) in the middle and answers its class name, so navigation and dispatch can be followed.

#include "KBaseViewController.h"

class PlaceholderScreen : public KBaseViewController {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString &className, QObject *parent = nullptr);
    QString screenClassName() const override { return className_; }
    void viewDidLoad() override;

private:
    QString className_;
};
