/*
 * Keeps one download current by pairing the manager's token with a generation counter. cancel()
 * raises the counter, load() starts by cancelling and gives its callbacks the new value, and a
 * callback holding an older value returns without touching anything.
 */
#include "RemoteImage.h"

#include "ImageManager.h"

#include <memory>

RemoteImage::~RemoteImage() { cancel(); }

void RemoteImage::cancel() {
    // Raised even without a token, so callbacks handed out earlier are stale from here on.
    ++generation_;
    if (token_)
        ImageManager::sharedManager()->cancel(token_);
    token_ = 0;
}

void RemoteImage::load(const QString &url, std::function<void(const ui::Image &)> shown, std::function<void()> failed) {
    cancel();
    url_ = url;
    // The earlier download is already cancelled here, so an empty address also serves to stop it.
    if (url.isEmpty() || !owner_) {
        if (failed)
            failed();
        return;
    }
    const quint64 generation = generation_;
    // The manager drops the answers of a destroyed delegate; the generation drops replaced ones.
    ImageManager *manager = ImageManager::sharedManager();
    auto download = usesCache_ ? &ImageManager::downloadWithURL : &ImageManager::downloadOnly;
    token_ = (manager->*download)(
        url, owner_,
        [this, generation, shown = std::move(shown)](const ui::Image &image) {
            if (generation != generation_)
                return;
            token_ = 0;
            if (shown)
                shown(image);
        },
        [this, generation, failed = std::move(failed)](const ImageError &) {
            if (generation != generation_)
                return;
            token_ = 0;
            if (failed)
                failed();
        });
}

void RemoteImage::show(const QString &url, const ui::Image &placeholder, const std::function<void(const ui::Image &)> &setImage) {
    // The answer may come at once (a cached picture) or later, after this call returned.
    auto answered = std::make_shared<bool>(false);
    load(url, [setImage, answered](const ui::Image &image) {
        *answered = true;
        setImage(image);
    });
    // Set after load(), or it would cover a picture that was answered at once.
    if (!*answered && !placeholder.isNull() && url_ == url)
        setImage(placeholder);
}
