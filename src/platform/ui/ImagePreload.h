#pragma once
// Bundle pictures read ahead of their first use.

#include <QList>
#include <QSize>
#include <QStringList>

namespace ui {

// Starts reading the named bundle pictures on a worker thread, so that the first Image::named()
// of a large one (a full-screen background) takes the decoded pixels instead of decoding them on
// the main thread; named() waits only for what is still being read. Names already read, being
// read or missing from the bundle are skipped; Image::clearCache() forgets them. A picture that
// is not in the pixel format drawn directly is also converted there, for its first draw at its
// own size. Main thread only, like Image::named().
void preloadImages(const QStringList &names);

// Also makes, on the same worker, the named picture's copies at `pixelSizes` (device pixels) as a
// draw at each size makes them (a full-screen background stretched to its view), and hands them
// to this thread: the first draw at such a size takes the copy when it is ready, and scales for
// itself when it is not. Starts the picture's read when needed. Main thread only.
void preloadScaled(const QString &name, const QList<QSize> &pixelSizes);
// Waits until every read and copy asked for so far is done: for a start-up that is over before
// the first tap, as in a benchmark.
void finishPreloads();
// Copies handed to this thread by preloadScaled() that no draw has taken yet.
int scaledCopiesWaiting();
// The names Image::named() has answered since the start or the last Image::clearCache().
QStringList namedSoFar();

}  // namespace ui
