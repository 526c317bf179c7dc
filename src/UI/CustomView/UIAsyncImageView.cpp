/*
 * Shows an image loaded by address, with a placeholder until it arrives. A load starts in
 * beginLoad, which cancels the earlier one and hands out a new generation number; then the disk
 * cache is asked, and a miss leads to a download through the inner view. The direct style skips
 * the cache step. Callbacks that show or report a result compare their number with
 * loadGeneration_, so a late answer for an earlier address is dropped. setImage crops and shows
 * the picture and keeps it in m_image, from which the highlight is computed. The static functions
 * use the shared cache and download manager without a view.
 */
#include "UIAsyncImageView.h"

#include "AppLog.h"
#include "Image.h"
#include "ImageCache.h"
#include "MyUIImageView.h"

#if __has_include("ActivityIndicatorView.h")
#include "ActivityIndicatorView.h"
#define SV_HAS_INDICATOR 1
#endif

#include <QPainter>

#include <cmath>

namespace {

// The owner of the class-level downloads, so that cancel() finds exactly those.
QObject *classDelegate() {
    // Made on first use and kept for the life of the program, so its address stays a valid key for
    // the downloads.
    static QObject *owner = new QObject;
    return owner;
}

ui::Image appDefaultAvatar() {
    // The list avatar (80 points), not the smaller one the bars use.
    static const ui::Image avatar = ui::Image::named("widgets/avatar_default");
    return avatar;
}

}  // namespace

UIAsyncImageView::UIAsyncImageView(const QRectF &frame) : ui::Control(frame) { commonInit(); }

UIAsyncImageView::~UIAsyncImageView() = default;

void UIAsyncImageView::commonInit() {
    // A second call must not stack another inner view on the first.
    if (imageView_)
        return;
    imageView_ = new MyUIImageView(bounds());
    imageView_->setContentMode(ui::ContentMode::ScaleToFill);
    imageView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    // Comes after the inner view is made, because it sets that view's frame at once.
    setImageLoadStype(0);
    addSubview(imageView_);
    started_ = false;
    m_url.clear();
}

// ---- style ----

void UIAsyncImageView::setImageLoadStype(int style) {
    // The styles are tested as bits, but the shapes exclude each other: the first one set wins, in
    // the order rounded, square clip, shadow, portrait, circle. The direct style is applied on top
    // of the chosen shape. Cropping, blur and the spinner play no part here; they are read from
    // m_type when an image is loaded or shown.
    m_type = style;
    // Undoes the inset that an earlier portrait style left on the inner view.
    imageView_->setFrame(bounds());
    // A corner of 0 counts as not set and gives a radius of 6.
    const double corner = nCorner_ == 0 ? 6 : nCorner_;
    auto rounded = [&]() {
        imageView_->layer()->setCornerRadius(corner);
        imageView_->setClipsToBounds(true);
    };
    if (style & StyleRounded) {
        rounded();
    } else if (style & StyleSquareClip) {
        layer()->setCornerRadius(0);
        layer()->setBorderWidth(0);
        layer()->setBorderColor(Qt::transparent);
        setClipsToBounds(true);
    } else if (style & StyleShadow) {
        layer()->setShadowRadius(0.3);
        layer()->setShadowOffset(QPointF(0, 0.5));
        layer()->setShadowColor(Qt::black);
        layer()->setShadowOpacity(0.5);
        rounded();
    } else if (style & StylePortrait) {
        // Two circles, one inside the other: a view 80 wide gets a picture 78 wide with radius 39,
        // inside a layer of radius 40 that carries the white border.
        imageView_->setFrame(QRectF(1, 1, width() - 2, height() - 2));
        imageView_->layer()->setCornerRadius((width() - 2) / 2);
        imageView_->setClipsToBounds(true);
        // The layer's shadow falls outside the bounds and would be cut off by clipping.
        setClipsToBounds(false);
        layer()->setCornerRadius(width() / 2);
        layer()->setBorderColor(Qt::white);
        layer()->setBorderWidth(2);
        setBackgroundColor(Qt::transparent);
        layer()->setShadowRadius(2);
        layer()->setShadowOffset(QPointF(0.5, 0.5));
        layer()->setShadowColor(Qt::black);
        layer()->setShadowOpacity(0.4);
    } else if (style & StyleCircle) {
        // Half the width makes a full circle only when the view is square.
        imageView_->layer()->setCornerRadius(imageView_->width() / 2);
        imageView_->setClipsToBounds(true);
    } else {
        // Takes back the clipping that a square-clip style may have switched on.
        setClipsToBounds(false);
    }
    if (style & StyleDirect) {
        setBackgroundColor(Qt::transparent);
        imageView_->setBackgroundColor(Qt::transparent);
    }
}

void UIAsyncImageView::setShadowColor(const QColor &c) {
    shadowColor_ = c;
    layer()->setShadowColor(c);
}

void UIAsyncImageView::setShadowOffset(const QSizeF &o) {
    shadowOffset_ = o;
    layer()->setShadowOffset(QPointF(o.width(), o.height()));
}

void UIAsyncImageView::setShadowOpacity(double o) {
    shadowOpacity_ = o;
    layer()->setShadowOpacity(o);
}

// ---- loading ----

void UIAsyncImageView::LoadImage(const QString &url) { LoadImage(url, FinishedBlock(), FailedBlock()); }

void UIAsyncImageView::LoadImage(const QString &url, bool anim) {
    // The choice lasts beyond this load, since setImage without a flag reads it each time.
    animation_ = anim;
    LoadImage(url);
}

void UIAsyncImageView::LoadImage(const QString &url, const ui::Image &placeHolder) {
    // Unlike the overload with callbacks, this one also keeps the picture as the view's default,
    // which later loads without a placeholder of their own fall back to.
    _defaultImage = placeHolder;
    LoadImage(url, placeHolder, FinishedBlock(), FailedBlock());
}

void UIAsyncImageView::LoadImage(const QString &url, const ui::Image &placeHolder, FinishedBlock finishedBlock,
                                 FailedBlock failedBlock) {
    const quint64 load = beginLoad(url);
    // Must be set before loadPlain, whose cache query puts up the default image at once and looks
    // for this placeholder first.
    loadPlaceholder_ = placeHolder;
    loadPlain(url, load, placeHolder, finishedBlock, failedBlock, false);
}

ui::Image UIAsyncImageView::placeholderImage() const { return getClipImage(appDefaultAvatar()); }

void UIAsyncImageView::setUrl(const QString &u) {
    // A changed address only ends the running load; nothing is fetched until a load is asked for.
    // The same address leaves a running load alone.
    if (u != m_url) {
        imageView_->cancelCurrentImageLoad();
        // Callbacks still on their way now fail their generation check, even if the cancel came
        // too late for them.
        ++loadGeneration_;
        started_ = false;
    }
    m_url = u;
}

quint64 UIAsyncImageView::beginLoad(const QString &url) {
    // The inner view's download of the earlier address would otherwise still show itself.
    imageView_->cancelCurrentImageLoad();
    stopIndicator();
    m_url = url;
    started_ = true;
    // With this false, queryCache puts up the default image in place of the former picture.
    hasImage_ = false;
    return ++loadGeneration_;
}

void UIAsyncImageView::loadPlain(const QString &url, quint64 load, const ui::Image &placeholder,
                                 const FinishedBlock &finished, const FailedBlock &failed, bool indicator) {
    // An answer may come after the view is deleted or has moved on to another address; the weak
    // pointer covers the first case and the generation number the second.
    QPointer<UIAsyncImageView> self(this);
    // Serves both the cache hit and the finished download. The caller's block gets the picture as
    // loaded, before the crop that setImage may apply.
    auto show = [self, load, finished](const ui::Image &img) {
        if (!self || self->loadGeneration_ != load)
            return;
        self->setImage(img);
        if (finished)
            finished(img);
        self->started_ = false;
    };
    queryCache(
        url, load, show,
        [self, load, url, placeholder, show, failed, indicator]() {
            if (!self)
                return;
            // Only a cache miss gets here, so the spinner does not appear for a picture already on
            // disk.
            if (indicator)
                self->startIndicator();
            self->imageView_->setImageWithURL(
                url, placeholder,
                [self, show, indicator](const ui::Image &img) {
                    show(img);
                    if (self && indicator)
                        self->stopIndicator();
                },
                [self, load, failed, indicator](const ImageError &error) {
                    // A failure of an outdated load is not reported, since the caller has asked
                    // for something else since.
                    if (!self || self->loadGeneration_ != load)
                        return;
                    if (failed)
                        failed(error);
                    self->started_ = false;
                    if (indicator)
                        self->stopIndicator();
                });
        });
}

void UIAsyncImageView::LoadImage(const QString &url, FinishedBlock finishedBlock, FailedBlock failedBlock) {
    // Drops the placeholder of an earlier call, so that this load falls back to the view's default
    // or the avatar.
    loadPlaceholder_.reset();
    const quint64 load = beginLoad(url);
    QPointer<UIAsyncImageView> self(this);
    auto failed = [self, load, failedBlock](const ImageError &error) {
        if (!self || self->loadGeneration_ != load)
            return;
        if (failedBlock)
            failedBlock(error);
        self->started_ = false;
    };
    // No cache query here, so no default image is put up first, and the placeholder passed on is
    // an empty image.
    if (m_type & StyleDirect) {
        imageView_->setImageWithURL(
            url, ui::Image(),
            [self, load, finishedBlock](const ui::Image &img) {
                if (!self || self->loadGeneration_ != load)
                    return;
                self->setImage(img);
                if (finishedBlock)
                    finishedBlock(img);
                self->started_ = false;
            },
            failed);
        return;
    }
    if (m_type & StyleBlur) {
        // Used for the cache hit and the download alike, so both come out blurred. The finished
        // block gets the blurred picture here, not the loaded one.
        auto showBlurred = [self, load, finishedBlock](const ui::Image &img) {
            if (!self || self->loadGeneration_ != load)
                return;
            const ui::Image blurred = img.blurred(2.0);
            self->setImage(blurred);
            if (finishedBlock)
                finishedBlock(blurred);
            self->started_ = false;
        };
        queryCache(url, load, showBlurred, [self, url, showBlurred, failed]() {
            if (self)
                self->imageView_->setImageWithURL(url, self->placeholderImage(), showBlurred, failed);
        });
        return;
    }
    loadPlain(url, load, placeholderImage(), finishedBlock, failedBlock, (m_type & StyleIndicator) != 0);
}

void UIAsyncImageView::LoadImageIfCached(const QString &url, FinishedBlock foundBlock,
                                         std::function<void()> notFoundBlock) {
    // beginLoad clears hasImage_, but a mere look into the cache should not take down the picture
    // while it runs, so the old value goes back before queryCache reads it. A miss still puts up
    // the default image. A hit is only handed to foundBlock; showing it is up to the caller.
    const bool had = hasImage_;
    const quint64 load = beginLoad(url);
    hasImage_ = had;
    // No download follows from here, so the view does not count as loading.
    started_ = false;
    queryCache(url, load, std::move(foundBlock), std::move(notFoundBlock));
}

void UIAsyncImageView::queryCache(const QString &url, quint64 load, FinishedBlock foundBlock,
                                  std::function<void()> notFoundBlock) {
    m_url = url;
    // Covers the time until the cache answers; a picture already showing stays up until then.
    if (!hasImage_)
        setDefaultImage();
    QPointer<UIAsyncImageView> self(this);
    ImageCache::sharedImageCache().queryDiskCacheForKey(
        url, this,
        [self, load, foundBlock](const ui::Image &img) {
            if (!self || self->loadGeneration_ != load)
                return;
            if (foundBlock)
                foundBlock(img);
        },
        [self, load, notFoundBlock]() {
            if (!self || self->loadGeneration_ != load)
                return;
            self->setDefaultImage();
            if (notFoundBlock)
                notFoundBlock();
        });
}

void UIAsyncImageView::reload() {
    // After a failed load hasImage_ is still false, so the address is tried again; once a picture
    // has been shown this does nothing.
    if (!hasImage_)
        LoadImage(m_url);
}

// ---- showing ----

void UIAsyncImageView::setImage(const ui::Image &image) { setImage(image, animation_); }

void UIAsyncImageView::setImage(const ui::Image &image, bool anim) {
    m_image = image;
    // An empty image clears the view and lets a later reload() fetch again.
    if (image.isNull()) {
        hasImage_ = false;
        imageView_->setImage(ui::Image());
        return;
    }
    ui::Image shown = image;
    const bool crop = (m_type & (StyleCropMiddle | StyleCropTop | StyleCropBottom)) != 0;
    // A view without a size has no proportions to crop to, and the division below needs a width.
    if (crop && width() > 0 && height() > 0) {
        const double W = image.size().width(), H = image.size().height();
        const double aImg = H / W, aView = height() / width();
        // Both ratios come from divisions, so they are compared with a tolerance; equal ones leave
        // nothing to cut.
        if (std::abs(aImg - aView) > 1e-9) {
            QRectF r;
            if (aImg > aView) {
                // Picture too tall: full width, and a band of the height. A 100 by 200 picture in
                // an 80 by 40 view has ratios 2 and 0.5, so the band is 100 * 0.5 = 50, starting
                // at 75 for the middle, 0 for the top and 150 for the bottom.
                const double band = W * aView;
                double y = (H - band) / 2;
                if (m_type & StyleCropTop)
                    y = 0;
                else if (m_type & StyleCropBottom)
                    y = H - band;
                r = QRectF(0, y, W, band);
            } else {
                // Picture too wide: the sides are cut evenly, whichever crop style is set. A 200
                // by 100 picture in a square view keeps a band of 100 / 1 = 100 from x = 50.
                const double band = H / aView;
                r = QRectF((W - band) / 2, 0, band, H);
            }
            shown = image.cropped(r);
        }
    }
    // The cropped picture replaces the loaded one, so the highlight shows the same section.
    m_image = shown;
    imageView_->setImage(shown);
    if (anim) {
        const QPointF c = bounds().center();
        // The picture grows from a single point at the centre to its full frame; with the square
        // clip it stops 2 short of each edge.
        imageView_->setFrame(QRectF(c.x(), c.y(), 1, 1));
        const QRectF target = (m_type & StyleSquareClip) ? bounds().adjusted(2, 2, -2, -2) : bounds();
        QPointer<MyUIImageView> inner(imageView_);
        ui::View::animate(0.5, 0.01, ui::AnimationOptionNone, [inner, target]() {
            if (inner)
                inner->setFrame(target);
        });
    }
    hasImage_ = true;
}

void UIAsyncImageView::setDefaultImage() {
    // A placeholder given with the load wins, even an empty one; then comes the view's default,
    // and last the avatar cut to the view's proportions.
    if (loadPlaceholder_)
        imageView_->setImage(*loadPlaceholder_);
    else
        imageView_->setImage(_defaultImage.isNull() ? getClipImage(appDefaultAvatar()) : _defaultImage);
    // The default is not a loaded picture: with m_image empty, setHighlighted leaves it as it is.
    m_image = ui::Image();
}

ui::Image UIAsyncImageView::getClipImage(const ui::Image &image) const {
    if (image.isNull() || width() == height())
        return image;
    const double w = std::floor(image.size().width());
    const double h = std::floor(image.size().height());
    // Keeps the full width and cuts the height to the view's proportions: an 80 by 80 picture in a
    // 100 by 50 view gives 80 * 50 / 100 = 40, taken from y = 20. The min leaves the picture whole
    // in a view taller than wide, and a view of width 0 does so too.
    const double nh = std::min(h, width() > 0 ? h * height() / width() : h);
    return image.cropped(QRectF(0, (h - nh) / 2, w, nh));
}

// ---- highlight ----

ui::Image UIAsyncImageView::brightened(const ui::Image &image, double brightness) {
    // In this format a scan line is an array of QRgb, which the loop relies on to write pixels
    // directly.
    QImage img = image.qimage().convertToFormat(QImage::Format_ARGB32);
    // A brightness of 0.2 adds 51 to each colour channel; 230 would become 281 and is held at 255.
    // Alpha is kept.
    const int add = int(std::lround(brightness * 255));
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = line[x];
            line[x] = qRgba(std::clamp(qRed(p) + add, 0, 255), std::clamp(qGreen(p) + add, 0, 255),
                            std::clamp(qBlue(p) + add, 0, 255), qAlpha(p));
        }
    }
    return ui::Image(img, image.scale());
}

void UIAsyncImageView::setHighlighted(bool highlighted) {
    logIfMask4("%s hightlighted %d", description().toUtf8().constData(), int(highlighted));
    // Brightening starts from m_image each time, not from what is on screen, so repeated
    // highlights do not add up.
    if (!noHighlight && !m_image.isNull() && m_image.size().width() > 0 && m_image.size().height() > 0) {
        if (highlighted)
            imageView_->setImage(brightened(m_image, brightness_ + 0.2));
        else
            imageView_->setImage(m_image);
    }
    // The control's own state changes even when the picture is left alone.
    ui::Control::setHighlighted(highlighted);
}

void UIAsyncImageView::setSelected(bool selected) {
    logIfMask4("%s selected %d", description().toUtf8().constData(), int(selected));
    ui::Control::setSelected(selected);
}

ui::Image UIAsyncImageView::boxblurImage(const ui::Image &image, int boxSize) {
    if (image.isNull())
        return {};
    if (boxSize % 2 == 0)
        ++boxSize;   // the kernel must be odd
    const QImage src = image.qimage().convertToFormat(QImage::Format_ARGB32);
    QImage out(src.size(), QImage::Format_RGB32);
    // Null for an empty source as well as when the memory cannot be had.
    if (out.isNull()) {
        appLog("No pixelbuffer");
        return {};
    }
    // A box of 4 was raised to 5, so r is 2 and each mean takes the pixel and two neighbours on
    // either side.
    const int r = boxSize / 2, w = src.width(), h = src.height();
    QImage tmp(src.size(), QImage::Format_ARGB32);
    // Averaging along rows and then along columns gives the mean of the whole square with far
    // fewer reads: 5 + 5 per pixel instead of 25 for a box of 5. Each pass needs a separate
    // target, because pixels already averaged must not feed their neighbours. Alpha is not
    // averaged; qRgb makes each pixel opaque.
    auto pass = [r](const QImage &in, QImage &dst, bool horizontal) {
        const int W = in.width(), H = in.height();
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                int sr = 0, sg = 0, sb = 0, n = 0;
                for (int k = -r; k <= r; ++k) {
                    const int xx = horizontal ? std::clamp(x + k, 0, W - 1) : x;   // edge extend
                    const int yy = horizontal ? y : std::clamp(y + k, 0, H - 1);
                    const QRgb p = in.pixel(xx, yy);
                    sr += qRed(p), sg += qGreen(p), sb += qBlue(p), ++n;
                }
                dst.setPixel(x, y, qRgb(sr / n, sg / n, sb / n));
            }
        }
    };
    if (w > 0 && h > 0) {
        pass(src, tmp, true);
        pass(tmp, out, false);
    }
    return ui::Image(out, image.scale());
}

QString UIAsyncImageView::description() const {
    const QRectF f = frame();
    return QString("<UIAsyncImageView: 0x%1; frame = (%2 %3; %4 %5)> url:%6")
        .arg(quintptr(this), 0, 16)
        .arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height())
        .arg(m_url);
}

// ---- loading indicator ----

void UIAsyncImageView::startIndicator() {
#ifdef SV_HAS_INDICATOR
    // At most one spinner at a time; a second start keeps the one that is running.
    if (indicator_)
        return;
    auto *spinner = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Gray);
    // The spinner is a child of the inner view, so its centre is taken in that view's bounds, not
    // in the frame.
    spinner->setCenter(imageView_->bounds().center());
    spinner->setTag(int(quintptr(imageView_) + 1));
    imageView_->addSubview(spinner);
    spinner->startAnimating();
    indicator_ = spinner;
#endif
}

void UIAsyncImageView::stopIndicator() {
    // beginLoad calls this for each load, with or without a spinner, hence the check.
    if (indicator_) {
        indicator_->removeFromSuperviewAndDelete();
        indicator_ = nullptr;
    }
}

// ---- class operations ----

void UIAsyncImageView::classLoadImage(const QString &url, FinishedBlock success, FailedBlock failure) {
    ImageManager::sharedManager()->downloadWithURL(url, classDelegate(), std::move(success), std::move(failure));
}

// Ends the class-level downloads together; there is no choice by address.
void UIAsyncImageView::cancel() { ImageManager::sharedManager()->cancelAll(classDelegate()); }

bool UIAsyncImageView::isCachedForURL(const QString &url, bool fromDisk) {
    auto &cache = ImageCache::sharedImageCache();
    // Memory is asked before disk. With fromDisk false, an image that lies only on disk counts as
    // not cached.
    if (!cache.imageFromMemoryCacheForKey(url).isNull())
        return true;
    return fromDisk && cache.diskImageExistsForKey(url);
}

void UIAsyncImageView::storeImage(const ui::Image &image, const QString &key, bool toDisk) {
    if (image.isNull())
        return;
    // The cache gets the image and its JPEG encoding at full quality; JPEG has no alpha channel,
    // so the encoded copy carries no transparency.
    ImageCache::sharedImageCache().storeImage(image, image.jpegData(1.0), key, toDisk);
}

void UIAsyncImageView::removeCache(const QString &key) { ImageCache::sharedImageCache().removeImageForKey(key); }
