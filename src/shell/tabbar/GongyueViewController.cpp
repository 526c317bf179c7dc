#include "GongyueViewController.h"

#include "Files.h"
#include "Label.h"
#include "Paths.h"

void GongyueViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("Sonvela软件许可及服务协议"));
    auto *text = new ui::Label(QRectF(10, 74, view()->width() - 20, view()->height() - 84));
    text->setNumberOfLines(0);
    text->setText(QString::fromUtf8(fnd::files::readAll(fnd::paths::bundleFile(QStringLiteral("GongyueViewController.txt")))));
    view()->addSubview(text);
}
