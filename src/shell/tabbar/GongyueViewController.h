#pragma once
// The licence and service terms page.

#include "KBaseViewController.h"

class GongyueViewController : public KBaseViewController {
    Q_OBJECT
public:
    explicit GongyueViewController(QObject *parent = nullptr) : KBaseViewController(parent) {}
    void viewDidLoad() override;
};
