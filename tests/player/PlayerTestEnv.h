#pragma once
// Shared set-up of the player tests: a fresh home and session, a fresh play-list stack,
// downloader and shared player, the file-backed sound device, and test items.

#include "PlayItemDelegate.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>

class RequestObj;

namespace pt {

// A play item whose answers a test sets.
struct FakeItem : PlayItemDelegate {
    QString uid, name = QStringLiteral("song"), singer = QStringLiteral("singer"), singer2 = QStringLiteral("performer");
    QString ext = QStringLiteral("mp4");
    QUrl url, picture;
    bool valid = true;
    int pathType = 5;
    bool verifies = true;
    bool verifyFails = false;   // getVerifyCode reports a failure
    int verifyCalls = 0;

    explicit FakeItem(const QString &id) : uid(id) {}
    QUrl pictureURL() override { return picture; }
    QString singerName() override { return singer; }
    QString singerName2() override { return singer2; }
    QString songName() override { return name; }
    QUrl songURL() override { return url; }
    QUrl lycURL() override { return {}; }
    bool isValid() override { return valid; }
    QString playUid() override { return uid; }
    QString titleContent() override { return QStringLiteral("album"); }
    QString extension() override { return ext; }
    int filePathType() override { return pathType; }
    void getVerifyCode(VerifyBlock block) override {
        if (block) block(this, verifyFails);
    }
    bool verify(const QString &) override {
        ++verifyCalls;
        return verifies;
    }
    QString className() const override { return QStringLiteral("Fake"); }
    fnd::Value toDict() override { return fnd::Value::dictionary(); }
};

std::shared_ptr<FakeItem> fake(const QString &uid);
// A media file made by ffmpeg once per run: "tone.m4a" (3 s AAC), "clip.mp4" (3 s H.264 + AAC).
QString mediaFixture(const QString &name);
QString artifact(const QString &name);
// Waits until the model's own request has ended (its context 3 or 4, nothing in flight); false
// when it did not within a generous bound.
bool requestEnded(RequestObj &model);

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace pt
