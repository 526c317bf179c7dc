#pragma once
// HelpViewController: the help screen, a web page screen with nothing of its own.

#include "WebViewController.h"

class HelpViewController : public WebViewController {
    Q_OBJECT
public:
    using WebViewController::WebViewController;
};
