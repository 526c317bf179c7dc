#pragma once
// Sizes and small view makers the post detail page's pieces share: its bars' heights, a label in
// a given font, a round author face with its white ring, and the two questions several of its
// actions ask first (is the post among the favourites, is the user a guest).

#include <QColor>
#include <QRectF>
#include <QString>

class UIAsyncImageView;
namespace ui {
class Font;
class Label;
class View;
}

namespace postdetail {

constexpr double kTabBarHeight = 36;
constexpr double kBottomBarHeight = 40;
constexpr double kInputBarHeight = 44;
constexpr double kHeaderHeight = 120;
constexpr double kSummaryHeight = 44;

// The toast for an action a guest may not take (the login screen follows it).
QString anonymousText();

// A transparent label in `font`, added to `parent`.
ui::Label *label(ui::View *parent, const QRectF &frame, const ui::Font &font, const QColor &color);
// An author face drawn as a circle, tagged (1 the post's author, 2 the chorus partner).
UIAsyncImageView *faceView(ui::View *parent, const QRectF &frame, int tag);
// The white ring around a face; it lets touches through to the face.
ui::View *ring(ui::View *parent, const QRectF &frame);

// Whether the post `tid` is among the signed-in user's favourites as last read.
bool isFavourited(const QString &tid);
// Whether no one is signed in.
bool anonymous();

}  // namespace postdetail
