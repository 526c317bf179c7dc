/*
 * Chains an input filter, the selected look and a terminal filter, and swaps the middle one on
 * request. createIF builds a look from its kLooks row and feeds it its textures;
 * switchCameraFilter then rewires the chain on the processing queue, and later frames take the new
 * route. Outside targets hang on the terminal filter, so they survive a switch. The look, its
 * texture sources and the index change together on the queue, and their getters lock its mutex to
 * read them.
 */
#include "XJSVCameraFilter.h"

#include "Image.h"
#include "ImageFilter.h"
#include "ImageProcessingQueue.h"
#include "StillImageSource.h"
#include "XJAmaroFilter.h"
#include "XJInkwellFilter.h"
#include "XJLomofiFilter.h"
#include "XJNormalFilter.h"
#include "XJRiseFilter.h"
#include "XJValenciaFilter.h"
#include "XJWaldenFilter.h"

#include <functional>
#include <map>

// The row number is the look index, the class name must match a key in makeFilter, and a texture's
// place sets its input: in row 3, lomoMap goes to input 1 and vignetteMap to input 2.
const XJSVCameraFilter::LookRow XJSVCameraFilter::kLooks[kLookCount] = {
    {"XJNormalFilter", {""}, "filter_nomal"},
    {"XJAmaroFilter", {"blackboard1024", "overlayMap", "amaroMap", ""}, "filter_liunian"},
    {"XJRiseFilter", {"blackboard1024", "overlayMap", "riseMap", ""}, "filter_sunset"},
    {"XJLomofiFilter", {"lomoMap", "vignetteMap", ""}, "filter_lomo"},
    {"XJInkwellFilter", {"inkwellMap", ""}, "filter_white"},
    {"XJValenciaFilter", {"valenciaMap", "valenciaGradientMap", ""}, "filter_huaijiu"},
    {"XJWaldenFilter", {"waldenMap", "vignetteMap", ""}, "filter_jiaopian"},
};

XJSVCameraFilter::XJSVCameraFilter()
    : input_(std::make_unique<ImageFilter>()), terminal_(std::make_unique<ImageFilter>()) {
    switchCameraFilter(0);
}

XJSVCameraFilter::~XJSVCameraFilter() {
    ImageProcessingQueue::runSync([&] {
        // Frames are cut off first, then the texture sources go before the look they point to.
        input_->removeAllTargets();
        pictures_.clear();
        look_.reset();
    });
}

std::unique_ptr<ImageFilter> XJSVCameraFilter::makeFilter(const QString &className) {
    static const std::map<QString, std::function<std::unique_ptr<ImageFilter>()>> classes = {
        {"XJNormalFilter", [] { return std::make_unique<XJNormalFilter>(); }},
        {"XJAmaroFilter", [] { return std::make_unique<XJAmaroFilter>(); }},
        {"XJRiseFilter", [] { return std::make_unique<XJRiseFilter>(); }},
        {"XJLomofiFilter", [] { return std::make_unique<XJLomofiFilter>(); }},
        {"XJInkwellFilter", [] { return std::make_unique<XJInkwellFilter>(); }},
        {"XJValenciaFilter", [] { return std::make_unique<XJValenciaFilter>(); }},
        {"XJWaldenFilter", [] { return std::make_unique<XJWaldenFilter>(); }},
    };
    const auto it = classes.find(className);
    return it != classes.end() ? it->second() : std::make_unique<ImageFilter>();
}

QImage XJSVCameraFilter::imageForImageName(const QString &name) {
    const ui::Image image = ui::Image::named(QStringLiteral("XJ_Filters.bundle/%1.png").arg(name));
    // A placeholder must not pass for a texture: grainPlane would accept it at any size, while a
    // null image is recognised as missing.
    return image.isPlaceholder() ? QImage() : image.qimage();
}

std::unique_ptr<ImageFilter> XJSVCameraFilter::createIF(int index,
                                                        std::vector<std::unique_ptr<StillImageSource>> *pictures) {
    // The index is not checked here; callers must keep it within 0 to kLookCount - 1.
    const LookRow &row = kLooks[index];
    auto look = makeFilter(QString::fromLatin1(row.className));
    pictures->clear();
    // Unfilled entries of the array are null, so both a null and an empty name end the list.
    for (int i = 0; i < 10 && row.textures[i] && *row.textures[i]; ++i) {
        auto picture = std::make_unique<StillImageSource>(imageForImageName(QString::fromLatin1(row.textures[i])));
        picture->addTarget(look.get(), i + 1);
        picture->processImage();
        pictures->push_back(std::move(picture));
    }
    return look;
}

void XJSVCameraFilter::switchCameraFilter(int index) {
    if (index < 0 || index >= kLookCount)
        return;
    // The textures are loaded off the processing queue; only the swap holds it.
    std::vector<std::unique_ptr<StillImageSource>> pictures;
    std::unique_ptr<ImageFilter> look = createIF(index, &pictures);
    ImageProcessingQueue::runSync([&] {
        // The old look is detached before the new one is attached, so a frame goes through just
        // one.
        input_->removeAllTargets();
        look->addTarget(terminal_.get(), 0);
        input_->addTarget(look.get(), 0);
        // After the swaps the locals own the old look and its sources, which are destroyed once
        // the queue is released.
        std::swap(look_, look);
        std::swap(pictures_, pictures);
        index_ = index;
    });
}

int XJSVCameraFilter::currentLook() const {
    std::lock_guard<std::recursive_mutex> lock(ImageProcessingQueue::mutex());
    return index_;
}

ImageFilter *XJSVCameraFilter::filter() const {
    std::lock_guard<std::recursive_mutex> lock(ImageProcessingQueue::mutex());
    // The look stays owned by the group and is destroyed by the next switch, so the pointer must
    // not be kept.
    return look_.get();
}

int XJSVCameraFilter::filterPictureCount() const {
    std::lock_guard<std::recursive_mutex> lock(ImageProcessingQueue::mutex());
    return int(pictures_.size());
}

QStringList XJSVCameraFilter::getFiltersImagePathArray() {
    QStringList names;
    for (const LookRow &row : kLooks)
        names << QString::fromLatin1(row.pickerImage);
    return names;
}

void XJSVCameraFilter::addTarget(ImageTarget *target, int index) { terminal_->addTarget(target, index); }
void XJSVCameraFilter::removeTarget(ImageTarget *target) { terminal_->removeTarget(target); }
void XJSVCameraFilter::removeAllTargets() { terminal_->removeAllTargets(); }
std::vector<std::pair<ImageTarget *, int>> XJSVCameraFilter::targets() const { return terminal_->targets(); }
void XJSVCameraFilter::setInputImage(const QImage &image, int index) { input_->setInputImage(image, index); }
void XJSVCameraFilter::newFrameReadyAtTime(double time, int index) { input_->newFrameReadyAtTime(time, index); }
