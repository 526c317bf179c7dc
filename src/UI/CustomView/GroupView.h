#pragma once
// GroupView: holds several keyed subviews and shows one of them at a time (the home page switches
// its lists with it). The map keeps the views it was given.

#include "View.h"

#include <QMap>
#include <QPointer>

class GroupView : public ui::View {
    Q_OBJECT
public:
    explicit GroupView(const QRectF &frame = QRectF());

    // Stores the view under the key, hides every current subview and adds the view, visible,
    // filling the group.
    void setView(ui::View *view, const QString &key);
    // Brings the view to the front, shows it and hides every other subview.
    void bringSubviewToFront(ui::View *view);
    void bringKeyViewToFront(const QString &key);
    ui::View *subviewWithKey(const QString &key) const;
    // Forgets the key; the view stays a subview.
    void removeViewWithKey(const QString &key);

private:
    QMap<QString, QPointer<ui::View>> keyViewMap_;
};
