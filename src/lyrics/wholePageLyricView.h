#pragma once
// A song's lyric as plain, centred, scrollable text on a dimmed background, for songs whose
// word-timed lyric cannot be had. Hosts place it hidden over the lyric area and show it
// themselves; a tap is reported to the delegate so the host can toggle between this view and
// the scrolling lyric view. The text is fetched into the whole-page lyrics folder; the copy of
// an earlier fetch is shown while the download runs and when it fails.

#include "GestureRecognizer.h"
#include "View.h"
#include "WeakRef.h"

#include <QPointer>
#include <QString>

class LyricDownload;
class disableCopyTextView;
class wholePageLyricViewDelegate;

class wholePageLyricView : public ui::View, public ui::GestureRecognizerDelegate {
    Q_OBJECT
public:
    static constexpr int kFolder = 8;          // the session's whole-page lyrics folder
    static constexpr int kModeOneOffset = 27;  // viewMode 1 places the text this much lower

    explicit wholePageLyricView(const QRectF &frame = QRectF());
    ~wholePageLyricView() override;   // a running download goes on and keeps its copy

    wholePageLyricViewDelegate *delegate() const;
    void setDelegate(wholePageLyricViewDelegate *delegate);   // weak when a QObject
    int viewMode() const { return viewMode_; }
    void setViewMode(int mode) { viewMode_ = mode; }
    LyricDownload *request() const { return request_; }
    disableCopyTextView *lyricTextView() const { return lyricTextView_; }

    // A file URL of an existing file is shown at once; anything else is downloaded.
    void loadLyric(const QString &url);
    // The file's content as UTF-8 text; a null string when it cannot be read or is not UTF-8.
    static QString getInfoFromFile(const QString &path);
    bool hasWholePageLyric() const;
    // Puts the text view (back) on top inside this view.
    void showInView();

    void handleUserTapAction(ui::GestureRecognizer *recognizer);
    void downLoadLyricSuccess();
    void downLoadLyricError();

    bool shouldRecognizeSimultaneously(ui::GestureRecognizer *, ui::GestureRecognizer *) override { return true; }

private:
    void createTextView();
    void setText(const QString &text);
    void setRequest(LyricDownload *request);

    ui::WeakRef<wholePageLyricViewDelegate> delegate_;
    int viewMode_ = 0;
    LyricDownload *request_ = nullptr;
    disableCopyTextView *lyricTextView_ = nullptr;
};
