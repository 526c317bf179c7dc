/*
 * Shows one grey, centred label once the base class has loaded the view.
 */
#include "PlaceholderScreen.h"

#include "Font.h"
#include "Label.h"

PlaceholderScreen::PlaceholderScreen(const QString &className, QObject *parent)
    : KBaseViewController(parent), className_(className) {}

void PlaceholderScreen::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    // The 40-high label ends at the view's midline: a height of 480 gives y 200 to 240.
    auto *label = new ui::Label(QRectF(0, view()->height() / 2 - 40, view()->width(), 40));
    label->setObjectName(QStringLiteral("placeholderLabel"));
    label->setText(title().isEmpty() ? className_ : title());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(QColor(90, 90, 90));
    view()->addSubview(label);
}
