#pragma once
// PhotoProgressHud: the progress box the photo viewers show over their view while a photo is
// saved, copied or deleted. A completion text stays 1.5 s and the box goes. `onShownChanged`
// lets the viewer lock what must not be touched meanwhile (its pager, its bar).

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ProgressBox;
namespace ui {
class View;
}

class PhotoProgressHud : public QObject {
    Q_OBJECT
public:
    explicit PhotoProgressHud(QObject *parent = nullptr) : QObject(parent) {}
    ~PhotoProgressHud() override;

    void show(ui::View *over, const QString &text);
    void hide();
    // Shows `text` for 1.5 s; an empty text hides at once.
    void showComplete(ui::View *over, const QString &text);
    QString text() const;

    std::function<void(bool shown)> onShownChanged;

private:
    QPointer<ProgressBox> box_;
};
