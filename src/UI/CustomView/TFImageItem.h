#pragma once
// TFImageItem: a form row with a title and a 75 x 75 picture on the right, from picture bytes
// (which win) or a URL; the handler runs when the picture is tapped.

#include "TFTableViewItem.h"

#include <QByteArray>

#include <functional>

class TFImageItem : public TFTableViewItem {
    Q_OBJECT
public:
    using Handler = std::function<void(TFImageItem *)>;
    TFImageItem(const QString &title, const QString &value, const QByteArray &data = QByteArray(),
                Handler handler = nullptr);
    static TFImageItem *itemWithTitle(const QString &title, const QString &value, const QByteArray &data = QByteArray(),
                                      Handler handler = nullptr) {
        return new TFImageItem(title, value, data, std::move(handler));
    }
    QString value() const { return value_; }
    void setValue(const QString &v) { value_ = v; }
    QByteArray imageData() const { return imageData_; }
    void setImageData(const QByteArray &d) { imageData_ = d; }
    Handler imageValueChangeHandler() const { return handler_; }
    void setImageValueChangeHandler(Handler h) { handler_ = std::move(h); }

private:
    QString value_;
    QByteArray imageData_;
    Handler handler_;
};
