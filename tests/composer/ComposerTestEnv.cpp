/*
 * Builds a controlled world around the post composer for each test and takes it down again. SetUp
 * clears shared state, starts a local server, logs user 42 in and writes a share configuration to
 * disk. A test then opens the composer and drives it with text, taps and clock steps, each of
 * which drains the main queue where its effects may be waiting. Results are read back from the
 * server's requests, the scripted SNS calls, the toasts and the alerts. TearDown closes the window
 * before it lets queued work finish and puts the shared settings back.
 */
#include "ComposerTestEnv.h"

#include "Account.h"
#include "AlertView.h"
#include "ApiTestSupport.h"
#include "Application.h"
#include "Button.h"
#include "Crypto.h"
#include "Dispatch.h"
#include "Files.h"
#include "NavigationController.h"
#include "ParseQueue.h"
#include "PostMessageView.h"
#include "PostMessageViewController.h"
#include "TextView.h"
#include "SNSCenter.h"
#include "SNSConfig.h"
#include "SNSContent.h"
#include "SNSScript.h"
#include "Screenshot.h"
#include "Scheduler.h"
#include "Session.h"
#include "Song.h"
#include "StringCustom.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "View.h"
#include "Window.h"
#include "iVelum.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

namespace composertest {

// Undoes a share link step by step: take the parameter, decode its base64, then XOR each byte with
// the key. XOR with the same key restores the text, and the key repeats: it has 17 bytes, so byte
// 17 meets key byte 0 again. Full decoding turns escapes such as %2B back into base64 characters
// first. Bad base64 gives an empty string.
QString linkText(const QString &link) {
    const QString param = QUrlQuery(QUrl(link)).queryItemValue(QStringLiteral("sonvela"), QUrl::FullyDecoded);
    QByteArray bytes;
    if (!fnd::base64Decode(param.toLatin1(), &bytes))
        return QString();
    const QByteArray key(kShareKey);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ key[i % key.size()]);
    return QString::fromUtf8(bytes);
}

// Makes the folder if it is not there yet, so the path can be written to at once. The file itself
// is not created.
QString artifact(const QString &name) {
    QDir().mkpath(sv::test::artifactDir());
    return sv::test::artifactDir() + QStringLiteral("/") + name;
}

void ComposerTest::SetUp() {
    sv::test::resetApiState();
    fnd::UserDefaults::standard().reload();
    SNSScript::reset();
    SNSCenter::resetForTests();
    SNSConfig::reload();
    server = sv::test::startApiServer();
    // Without a server the rest of the set-up has no use; a failed ASSERT here ends SetUp, and the
    // test body is not run.
    ASSERT_TRUE(server);
    Account me;
    me.setUid(QStringLiteral("42"));
    me.checkAndSetName(QStringLiteral("user42"));
    me.setNickName(QStringLiteral("小明"));
    me.setVerification(QStringLiteral("tok42"));
    Session::sharedSession()->addAccount(&me);
    sv::test::restoreSongQueue();
    iVelum::resetShared();
    custom::setShareKey(QString::fromLatin1(kShareKey));
    // One entry for each share target, with the address under "fanchang" and then "url". The
    // addresses differ, so a test can tell from a link which target it was built for.
    const fnd::Value shares{{"sina", fnd::Value{{"fanchang", fnd::Value{{"url", QString(kSinaBase)}}}}},
                            {"qqzone", fnd::Value{{"fanchang", fnd::Value{{"url", QString(kQQZoneBase)}}}}},
                            {"qqweibo", fnd::Value{{"fanchang", fnd::Value{{"url", QString("http://share.test/qqweibo")}}}}},
                            {"qq", fnd::Value{{"fanchang", fnd::Value{{"url", QString("http://share.test/qq")}}}}},
                            {"wx_friend", fnd::Value{{"fanchang", fnd::Value{{"url", QString(kWxFriendBase)}}}}},
                            {"wx_friends", fnd::Value{{"fanchang", fnd::Value{{"url", QString(kWxMomentsBase)}}}}}};
    // The folder must exist before the file can be written. The path is asked from SNSContent, so
    // the file lies where that class keeps its stored copy.
    fnd::files::createDirectories(QFileInfo(SNSContent::storedPath()).absolutePath());
    fnd::files::writeAtomically(SNSContent::storedPath(), shares.toPlist());
    // The lambda holds this fixture's address, so it must not be called once the test object is
    // gone.
    SNSCenter::toast = [this](const QString &t) { toasts << t; };
    SNSCenter::alert = [](const QString &, const QString &, const QString &) {};
    ui::Application::sharedApplication()->becomeActive();
    ui::View::setAnimationsInstant(true);
    // From here scheduled time moves only when a test advances it, so delays take no real waiting.
    fnd::Scheduler::instance().useTestClock();
}

// The composer goes away with the window's stack. The pointer is cleared first so that it is not
// left pointing at a deleted screen.
void ComposerTest::close() {
    composer = nullptr;
    closeWindow();
}

void ComposerTest::screenshot(const QString &name) {
    if (window && window->rootViewController())
        ui::Screenshot::save(window->rootViewController()->view(), artifact(name));
}

void ComposerTest::TearDown() {
    close();
    // Queued blocks may hand work to the parse queue, and finished parsing may queue blocks on the
    // main thread. Draining before and after the wait keeps both from reaching into the next test.
    fnd::drainMainQueue();
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    // Alerts still open are closed by their cancel button, or the next test's topAlert() could
    // find them.
    for (ui::AlertView *a : ui::AlertView::visibleAlerts())
        a->dismissWithClickedButtonIndex(a->cancelButtonIndex(), false);
    ui::View::setAnimationsInstant(false);
    iVelum::resetShared();
    SNSCenter::resetForTests();
    custom::setShareKey(QString());
    sv::test::stopApiServer(server.get());
    fnd::Scheduler::instance().useRealClock();
}

PostMessageViewController *ComposerTest::open(const fnd::Value &setup) {
    openWindow();
    composer = new PostMessageViewController;
    // The set-up goes in before the push, so it is there by the time the composer appears.
    composer->setScreenSetup(setup);
    nav->pushViewController(composer, false);
    fnd::drainMainQueue();
    return composer;
}

fnd::Value ComposerTest::post(const QString &tid, const QString &fcid) {
    return fnd::Value{{"tid", tid},
                      {"fcid", fcid},
                      {"nickname", QString("阿杰")},
                      {"real_content", QString("第一次唱")},
                      {"song_name", QString("海阔天空")},
                      {"replys", QString("5")},
                      {"cover_url", QString("http://img.test/cover.jpg")}};
}

void ComposerTest::authorise(int platform) {
    // The fields and their types differ by platform: expire_in is a number for 1 and a string for
    // 2. A platform outside this table gets an empty token.
    static const QHash<int, QString> tokens = {
        {1, R"({"token":"qqtok","openId":"OPENQQ","expire_in":4000000000})"},
        {2, R"({"token":"twtok","expire_in":"4000000000","openid":"OPENTW"})"},
        {3, R"({"uid":"5001","token":"sinatok","expire_in":4000000000})"},
        {6, R"({"token":"rrtok","expire_in":4000000000,"secret":"rrsecret","sessionKey":"rrkey","userId":"7001"})"},
    };
    SNSCenter hub;
    hub.setOAuth(platform, tokens.value(platform));
    hub.markAsNew(platform, false);
    hub.syncToLocal();
}

void ComposerTest::setText(const QString &text) {
    composer->nib()->m_textView->setText(text);
    // The change callback is called by hand so that the composer handles the text as it would
    // typing, the word count included.
    composer->textViewDidChange(composer->nib()->m_textView);
}

void ComposerTest::send() {
    composer->send();
    fnd::drainMainQueue();
}

// Timers that fall due in the advance may queue work on the main thread, so the drain comes
// second.
void ComposerTest::step(double seconds) {
    fnd::Scheduler::instance().advance(seconds);
    fnd::drainMainQueue();
}

bool ComposerTest::waitFor(const std::function<bool()> &done, double seconds) { return sv::test::waitUntil(done, seconds); }

QList<sv::dev::DevServer::Request> ComposerTest::requests(const QString &path) const {
    return sv::test::requestsTo(*server, path);
}

QList<fnd::Value> ComposerTest::snsLogs() const {
    QList<fnd::Value> out;
    // Query and form fields of one request are merged into one dictionary, so a test need not care
    // which way a field was sent.
    for (const auto &r : requests(QStringLiteral("/api/content/log/snslog"))) {
        fnd::Value d = fnd::Value::dictionary();
        for (const auto &p : r.query + r.form)
            d.set(p.first, p.second);
        out << d;
    }
    return out;
}

// A platform of 0 matches every platform.
QList<fnd::Value> ComposerTest::calls(const QString &call, int platform) {
    QList<fnd::Value> out;
    for (const fnd::Value &c : SNSScript::calls().items())
        if (c.QVMStringForKey("call") == call && (platform == 0 || c.integerForKey("platform") == platform))
            out << c;
    return out;
}

// The last alert in the list counts as the top one; with none showing the answer is nullptr.
ui::AlertView *ComposerTest::topAlert() {
    const QList<ui::AlertView *> alerts = ui::AlertView::visibleAlerts();
    return alerts.isEmpty() ? nullptr : alerts.last();
}

QStringList ComposerTest::alertButtons(ui::AlertView *alert) {
    QStringList out;
    // The loop condition also tests the pointer, so a null alert gives an empty list.
    for (int i = 0; alert && i < alert->numberOfButtons(); ++i)
        out << alert->buttonTitleAtIndex(i);
    return out;
}

void ComposerTest::tapAlert(int index) {
    if (ui::AlertView *alert = topAlert())
        alert->dismissWithClickedButtonIndex(index, false);
    fnd::drainMainQueue();
    // Objects given to deleteLater() are deleted here and now, so a dismissed alert waiting for
    // that is gone before the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The composer is only compared as a pointer. After close() it is null, and a missing stack gives
// false.
bool ComposerTest::onStack() const {
    return nav && nav->viewControllers().contains(composer);
}

}  // namespace composertest
