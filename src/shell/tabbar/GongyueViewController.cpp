#include "GongyueViewController.h"

#include "Files.h"
#include "Paths.h"
#include "TextView.h"

void GongyueViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("Sonvela软件许可及服务协议"));
    // The terms are longer than a screen: a read-only text view scrolls them.
    auto *text = new ui::TextView(QRectF(10, 74, view()->width() - 20, view()->height() - 84));
    text->setEditable(false);
    text->setText(QString::fromUtf8(fnd::files::readAll(fnd::paths::bundleFile(QStringLiteral("GongyueViewController.txt")))));
    view()->addSubview(text);
}
