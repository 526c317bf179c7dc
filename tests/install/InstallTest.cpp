// `cmake --install` into a fresh prefix: the launcher entry and the AppStream metadata pass the
// desktop's validators, the entry registers the URL schemes the program opens, and the installed
// program runs from its prefix with the resources installed beside it.

#include "RunProgram.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

const QString kId = QStringLiteral("com.sonvela.Sonvela");

class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = new QString(sv::test::tempDir() + "/prefix");
        QByteArray out, err;
        installCode_ = sv::test::runProgram(QStringLiteral(SV_CMAKE),
                                            {"--install", QStringLiteral(SV_BUILD_TREE), "--prefix", *prefix_}, &out, &err);
        installLog_ = new QByteArray(out + err);
    }
    static void TearDownTestSuite() {
        delete prefix_;
        delete installLog_;
    }
    void SetUp() override { ASSERT_EQ(installCode_, 0) << installLog_->toStdString(); }

    static QString path(const QString &rel) { return *prefix_ + "/" + rel; }
    static QString desktopFile() { return path("share/applications/" + kId + ".desktop"); }

    static inline QString *prefix_ = nullptr;
    static inline QByteArray *installLog_ = nullptr;
    static inline int installCode_ = -1;
};

bool haveProgram(const char *name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

TEST_F(InstallTest, PutsProgramBundleEntryIconsAndMetadata) {
    for (const QString &rel : {QStringLiteral("bin/sonvela"), QStringLiteral("share/sonvela/resources/Info.plist"),
                               QStringLiteral("share/sonvela/resources/images/Icon@2x.png"),
                               "share/metainfo/" + kId + ".metainfo.xml", "share/applications/" + kId + ".desktop",
                               "share/icons/hicolor/48x48/apps/" + kId + ".png",
                               "share/icons/hicolor/256x256/apps/" + kId + ".png"})
        EXPECT_TRUE(QFileInfo::exists(path(rel))) << rel.toStdString();
    EXPECT_TRUE(QFileInfo(path("bin/sonvela")).isExecutable());
}

TEST_F(InstallTest, EntryAndMetadataPassTheValidators) {
    ASSERT_TRUE(haveProgram("desktop-file-validate") && haveProgram("appstreamcli"))
        << "desktop-file-utils and appstream are in scripts/setup's list";
    QByteArray out, err;
    EXPECT_EQ(sv::test::runProgram("desktop-file-validate", {desktopFile()}, &out, &err), 0)
        << out.toStdString() << err.toStdString();
    // desktop-file-validate says nothing when the entry is clean; hints count as faults too.
    EXPECT_TRUE(out.trimmed().isEmpty()) << out.toStdString();
    out.clear();
    err.clear();
    EXPECT_EQ(sv::test::runProgram("appstreamcli", {"validate", "--no-net", path("share/metainfo/" + kId + ".metainfo.xml")},
                                   &out, &err),
              0)
        << out.toStdString() << err.toStdString();
}

// The desktop starts `sonvela URL` for each scheme the program opens: its own hand-over links,
// the payment return and the sharing platforms' return links (from the bundle's ids).
TEST_F(InstallTest, EntryRegistersEveryOpenedSchemeAndStartsTheInstalledProgram) {
    QFile file(desktopFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QString exec;
    QStringList mimes;
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (line.startsWith("Exec="))
            exec = line.mid(5);
        else if (line.startsWith("MimeType="))
            mimes = line.mid(9).split(';', Qt::SkipEmptyParts);
    }
    EXPECT_EQ(exec, QFileInfo(path("bin/sonvela")).absoluteFilePath() + " %u");
    for (const char *scheme : {"sonvela", "alixpaysonvela", "wx0000000000000000", "qq05f5e100", "tencent100000000",
                               "wb800000000", "sinaweibosso.300000000", "rm200000"})
        EXPECT_TRUE(mimes.contains("x-scheme-handler/" + QString::fromLatin1(scheme))) << scheme;
    EXPECT_EQ(mimes.size(), 8) << mimes.join(' ').toStdString();
}

// Run from its prefix, the program reads the installed bundle, not the source tree's: a marked
// version in the installed Info.plist is what --version prints.
TEST_F(InstallTest, InstalledProgramFindsItsResourcesBesideIt) {
    const QString plist = path("share/sonvela/resources/Info.plist");
    QFile f(plist);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    const QByteArray key = "<key>CFBundleVersion</key>";
    const qsizetype at = text.indexOf(key);
    ASSERT_GE(at, 0);
    const qsizetype open = text.indexOf("<string>", at) + 8;
    const qsizetype close = text.indexOf("</string>", open);
    text.replace(open, close - open, "9.8.7-installed");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();

    QByteArray out, err;
    const int code = sv::test::runProgram(path("bin/sonvela"), {"--version"}, &out, &err,
                                          {"SONVELA_BUNDLE=", "SONVELA_HOME=" + sv::test::tempDir(), "QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(code, 0) << err.toStdString();
    EXPECT_EQ(out.trimmed(), "sonvela 9.8.7-installed") << out.toStdString() << err.toStdString();
}

}  // namespace
