// Taking a picture from a screen: the photo/camera sheet, the photo library picker (a scripted
// chooser in place of the file dialog), the camera's permission and presence checks.

#include "ActionSheet.h"
#include "Button.h"
#include "DeviceAccess.h"
#include "Dispatch.h"
#include "Files.h"
#include "ImagePicker.h"
#include "ImagePickerDelegate.h"
#include "KBaseViewController.h"
#include "KNViewController.h"
#include "ShellAppEnv.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "iVelum.h"

#include <gtest/gtest.h>

using sv::test::ShellAppEnv;

namespace {

// A screen that takes pictures, as the profile and cover screens do.
class PictureScreen : public KBaseViewController, public ImagePickerDelegate {
public:
    // Each finished pick appends its info dictionary, in order of arrival, so the list's size is
    // also the number of picks delivered.
    QList<fnd::Value> picked;
    int cancelled = 0;
    void didFinishPickingMediaWithInfo(ImagePicker *, const fnd::Value &info) override { picked << info; }
    void imagePickerControllerDidCancel(ImagePicker *) override { ++cancelled; }
};

// The navigation controller is built on the screen by the member initialisers, so screen has to
// stay declared before nav. SetUp then makes nav the window's root, which is the presenter the
// camera test expects.
struct Pictures : ::testing::Test {
    ShellAppEnv env;
    uitest::ShownWindow window;
    uitest::Instant instant;
    PictureScreen *screen = new PictureScreen;
    KNViewController *nav = new KNViewController(screen);
    QString chosen;   // what the chooser answers ("" is a cancel)
    void SetUp() override {
        window->setRootViewController(nav);
        ImagePicker::resetForTests();
        // The lambda reads chosen when a picker asks, not when it is registered, so a test can
        // change the answer between two picks. It calls done before returning.
        ImagePicker::setChooser([this](ImagePicker *, std::function<void(const QString &)> done) { done(chosen); });
        iVelum::resetShared();
    }
    void TearDown() override {
        ImagePicker::resetForTests();
        // The permission is set through a static call and outlives the fixture. The camera test
        // starts with it refused, so it is granted again here for the tests that follow.
        DeviceAccess::setGranted(true);
    }
    // Gives null when no sheet is up and also when several are, so a non-null result proves that
    // exactly one sheet is showing.
    static ui::ActionSheet *sheet() {
        const QList<ui::ActionSheet *> sheets = ui::ActionSheet::visibleSheets();
        return sheets.size() == 1 ? sheets.first() : nullptr;
    }
};

}  // namespace

TEST_F(Pictures, SheetButtonZeroPicksFromThePhotoLibrary) {
    ShellAppEnv::setUser("42");
    chosen = sv::test::tempDir() + "/face.png";
    // The hex escape ends at 89 because P is not a hex digit: the file holds that byte and then
    // "PNG picture". It must exist before the tap, since the chooser answers with its path.
    fnd::files::writeAtomically(chosen, "\x89PNG picture");
    screen->actionMenu(screen);
    ui::ActionSheet *s = sheet();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->title(), "");
    ASSERT_EQ(s->numberOfButtons(), 3);
    EXPECT_EQ(s->buttonTitleAtIndex(2), "取消");
    uitest::tapView(s->buttonAtIndex(0));
    fnd::drainMainQueue();
    const auto pickers = ImagePicker::presentedPickers();
    ASSERT_EQ(pickers.size(), 1);
    ImagePicker *picker = pickers[0];
    EXPECT_EQ(picker->sourceType(), ImagePicker::PhotoLibrary);
    EXPECT_TRUE(picker->allowsEditing());
    EXPECT_EQ(picker->mediaTypes(), QStringList({"public.image"}));   // a picture: no movies offered
    EXPECT_EQ(picker->presenter(), screen);
    // The pick is polled for because it may arrive after the picker is presented. The ASSERT also
    // guards picked[0] below, which needs a non-empty list.
    ASSERT_TRUE(sv::test::waitUntil([&] { return !screen->picked.isEmpty(); }, 5));
    EXPECT_EQ(screen->picked[0].QVMStringForKey("mediaType"), "public.image");
    EXPECT_EQ(screen->picked[0].dataForKey("originalImage"), QByteArray("\x89PNG picture"));
    // Nothing edits the picture here, so the edited image carries the same bytes as the original
    // although editing is allowed.
    EXPECT_EQ(screen->picked[0].dataForKey("editedImage"), QByteArray("\x89PNG picture"));

    // A closed chooser is a cancel.
    chosen.clear();
    // Opens the library directly, without the sheet. The empty answer raises cancelled to 1 and
    // leaves the earlier pick as the single entry in picked.
    ASSERT_NE(screen->OpenPhoLibray(screen), nullptr);
    ASSERT_TRUE(sv::test::waitUntil([&] { return screen->cancelled == 1; }, 5));
    EXPECT_EQ(screen->picked.size(), 1);
}

TEST_F(Pictures, CameraNeedsPermissionAndACamera) {
    struct Case {
        bool granted;
        int camera;
        bool presented;
        bool toast;
    };
    // Refused permission gives a toast and no picker, even with a camera present. Permission
    // without a camera gives neither. With both, the picker is presented and no toast appears.
    for (const Case c : {Case{false, 1, false, true}, Case{true, 0, false, false}, Case{true, 1, true, false}}) {
        // Pickers and the toast are cleared for each case; otherwise the toast of the first case
        // would still be there when the second expects none.
        ImagePicker::resetForTests();
        iVelum::resetShared();
        DeviceAccess::setGranted(c.granted);
        ImagePicker::setCameraAvailable(c.camera);
        screen->OpenCanmera(screen);
        fnd::drainMainQueue();
        const auto pickers = ImagePicker::presentedPickers();
        ASSERT_EQ(pickers.size(), c.presented ? 1 : 0) << c.granted << c.camera;
        if (c.presented) {
            EXPECT_EQ(pickers[0]->sourceType(), ImagePicker::Camera);
            EXPECT_EQ(pickers[0]->videoQuality(), 5);
            EXPECT_EQ(pickers[0]->presenter(), nav);   // the window's root screen
        }
        EXPECT_EQ(iVelum::shared() != nullptr, c.toast);
        if (c.toast) {
            EXPECT_TRUE(iVelum::shared()->text().startsWith("您没有授权访问相机"));
        }
    }
}

TEST_F(Pictures, AnAnonymousUserLogsInBeforeTheCoverSheet) {
    ShellAppEnv::setUser("0");
    screen->actionMenuBackgroundImage(screen);
    EXPECT_EQ(sheet(), nullptr);
    // qobject_cast gives null for a null pointer or another type, so a login screen that was not
    // pushed stops at the ASSERT.
    auto *login = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->screenClassName(), "LoginViewController");
    // The pushed screen carries the interrupted request as its action: running it brings up the
    // sheet that was held back above.
    login->runAction();   // the login finished
    ASSERT_NE(sheet(), nullptr);
    // The cover sheet has to be gone before the next menu opens, because two visible sheets would
    // make sheet() return null.
    sheet()->dismissWithClickedButtonIndex(2, false);
    fnd::drainMainQueue();

    ShellAppEnv::setUser("42");
    screen->actionMenuHeadImage(screen);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->title(), "您尚未上传头像，为了大家方便的认出您，请上传个头像吧！");
    sheet()->dismissWithClickedButtonIndex(2, false);
}
