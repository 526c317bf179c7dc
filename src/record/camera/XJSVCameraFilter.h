#pragma once
// XJSVCameraFilter: the switchable look group. Frames enter a pass-through input filter, go
// through the selected look (camera picture on input 0, the look's textures on inputs 1, 2, 3)
// and leave through a pass-through terminal filter, whose targets are the group's targets. A look
// change replaces the look and its texture sources; the input and terminal filters stay.

#include "ImageOutput.h"
#include "ImageTarget.h"

#include <QImage>
#include <QStringList>

#include <memory>
#include <vector>

class ImageFilter;
class StillImageSource;

class XJSVCameraFilter : public ImageOutput, public ImageTarget {
public:
    static constexpr int kLookCount = 7;
    // One row of the look table: the look's class name, up to ten texture names (the list ends
    // at the first empty one) and the picker picture's name.
    struct LookRow {
        const char *className;
        const char *textures[10];
        const char *pickerImage;
    };
    static const LookRow kLooks[kLookCount];

    XJSVCameraFilter();
    ~XJSVCameraFilter() override;

    // Selects look 0 to 6 (others are ignored).
    void switchCameraFilter(int index);
    int currentLook() const;
    // Makes the look of table row `index` with its texture sources (kept in `pictures`,
    // attached at inputs 1, 2, 3 in table order, each processed once).
    static std::unique_ptr<ImageFilter> createIF(int index, std::vector<std::unique_ptr<StillImageSource>> *pictures);
    // The look filter class named `className`; a plain pass-through for an unknown name.
    static std::unique_ptr<ImageFilter> makeFilter(const QString &className);
    static QStringList getFiltersImagePathArray();
    // The bundle texture "XJ_Filters.bundle/<name>.png"; null when it is missing.
    static QImage imageForImageName(const QString &name);

    ImageFilter *inputFilter() const { return input_.get(); }
    ImageFilter *filter() const;
    ImageFilter *terminalFilter() const { return terminal_.get(); }
    int filterPictureCount() const;

    // Targets belong to the terminal filter.
    void addTarget(ImageTarget *target, int index = 0) override;
    void removeTarget(ImageTarget *target) override;
    void removeAllTargets() override;
    std::vector<std::pair<ImageTarget *, int>> targets() const override;
    // Frames enter at the input filter.
    void setInputImage(const QImage &image, int index) override;
    void newFrameReadyAtTime(double time, int index) override;

private:
    std::unique_ptr<ImageFilter> input_, terminal_, look_;
    std::vector<std::unique_ptr<StillImageSource>> pictures_;
    int index_ = 0;
};
