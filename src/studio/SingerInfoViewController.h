#pragma once
// SingerInfoViewController: the singer page; the base screen is all it has.

#include "KBaseViewController.h"

class SingerInfoViewController : public KBaseViewController {
    Q_OBJECT
public:
    explicit SingerInfoViewController(QObject *parent = nullptr) : KBaseViewController(parent) {}
};
