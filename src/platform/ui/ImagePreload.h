#pragma once
// Bundle pictures read ahead of their first use.

#include <QStringList>

namespace ui {

// Starts reading the named bundle pictures on a worker thread, so that the first Image::named()
// of a large one (a full-screen background) takes the decoded pixels instead of decoding them on
// the main thread; named() waits only for what is still being read. Names already read, being
// read or missing from the bundle are skipped; Image::clearCache() forgets them. Main thread
// only, like Image::named().
void preloadImages(const QStringList &names);

}  // namespace ui
