// The device-service stand-ins: the crash reporter's line written from a real signal, the
// payment return's parsing and RSA check, reachability changes, push registration and the
// picture picker's size limit.

#include "AlipayResult.h"
#include "CrashReporter.h"
#include "Dispatch.h"
#include "Files.h"
#include "ImagePicker.h"
#include "ImagePickerDelegate.h"
#include "NotificationCenter.h"
#include "PaymentQueue.h"
#include "PaymentTransactionObserver.h"
#include "ProductsRequest.h"
#include "ProductsRequestDelegate.h"
#include "PushService.h"
#include "Reachability.h"
#include "RunProgram.h"
#include "TestSupport.h"
#include "Value.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

TEST(CrashReporter, FormatsTheEventLineWithLocalTime) {
    char line[256];
    // 2014-03-09 23:59:59.999 UTC, shown one hour ahead.
    const long long ms = 1394409599999LL;
    // The offset is in seconds: 3600 moves 23:59:59.999 past midnight, so the line must carry the
    // next date, and a colon stands before the milliseconds.
    CrashReporter::formatLine(line, sizeof line, ms, 3600, "Crash: Signal SIGSEGV");
    const fnd::Value v = fnd::Value::fromJson(QByteArray(line).trimmed());
    EXPECT_EQ(v.QVMStringForKey("time"), "2014-03-10 00:59:59:999");
    EXPECT_EQ(v.QVMStringForKey("event"), "Crash");
    EXPECT_EQ(v.QVMStringForKey("describe"), "Crash: Signal SIGSEGV");
    // The closing line break keeps records apart when several go into one day's file.
    EXPECT_TRUE(QByteArray(line).endsWith("}\n"));
    char name[64];
    // One hour behind UTC the same moment is 22:59:59 on the 9th. The day in the file name
    // therefore follows the offset as the time in the line does.
    CrashReporter::formatDayFile(name, sizeof name, ms, -3600);
    EXPECT_STREQ(name, "log_ed_2014-03-09");
}

TEST(CrashReporter, ASegfaultLeavesOneLineInTodaysFileAndEndsWithTheSignal) {
    const QString dir = sv::test::tempDir();
    CrashReporter::install(dir);
    // The signal is raised in a child process, so the test runner survives to read what the
    // handler left in dir.
    const int status = sv::test::runInChild([] { ::raise(SIGSEGV); });
    CrashReporter::uninstall();
    // Having written its record, the handler must let the signal end the process; a plain exit
    // would hide the crash from whoever waits for it.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const QString file = dir + "/log_ed_" + QDateTime::currentDateTime().toString("yyyy-MM-dd");
    // Trimming takes off the final line break, which split would otherwise turn into a second,
    // empty entry.
    const QList<QByteArray> lines = fnd::files::readAll(file).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1);
    const fnd::Value v = fnd::Value::fromJson(lines[0]);
    EXPECT_EQ(v.QVMStringForKey("event"), "Crash");
    const QString describe = v.QVMStringForKey("describe");
    EXPECT_TRUE(describe.contains("\"Signal Name\" = SIGSEGV")) << describe.toStdString();
    EXPECT_TRUE(describe.contains("Callstack")) << describe.toStdString();
    EXPECT_TRUE(describe.contains("Title = \"Crash: Signal SIGSEGV\"")) << describe.toStdString();
    EXPECT_GT(v.integerForKey("msize"), 0);
    EXPECT_GT(v.integerForKey("allocsize"), 0);

    // The next launch names the functions of the raw stack and takes the record once.
    const fnd::Value report = CrashReporter::takePendingReport(dir);
    // This report comes from the pending record in dir and is structured, whereas describe above
    // is one flat text.
    ASSERT_TRUE(report.isDictionary());
    EXPECT_EQ(report.value("Title").toString(), "Crash: Signal SIGSEGV");
    EXPECT_EQ(report.value("Signal").value("Signal Name").toString(), "SIGSEGV");
    const QStringList stack = report.stringArrayForKey("Callstack");
    ASSERT_GT(stack.size(), 3);
    // The TEST macro builds the test's name into the class whose body raised the signal, so a
    // resolved stack must contain it.
    EXPECT_TRUE(stack.filter("ASegfaultLeavesOneLineInTodaysFileAndEndsWithTheSignal").size() >= 1)
        << stack.join('\n').toStdString();
    // Taking the report uses it up, so one crash is not reported at two launches.
    EXPECT_TRUE(CrashReporter::takePendingReport(dir).isNull());
}

// The recorded stack is read from files a crashed run left: damaged records and foreign files
// give what can be read, never a crash.
TEST(CrashReporter, DamagedPendingRecordsAndForeignFilesAreReadSafely) {
    const QString dir = sv::test::tempDir();
    const QString pending = dir + "/" + CrashReporter::kPendingFile;
    const QString junk = dir + "/junk.so";
    // The file begins like an ELF library, then holds only 0xff bytes, so sizes and offsets read
    // from it are absurd. The literal is split because "\x7fE" would be read as one longer hex
    // escape.
    fnd::files::writeAtomically(junk, QByteArray("\x7f" "ELF\x02\x01\x01") + QByteArray(200, '\xff'));
    // A report needs a line naming a signal or an exception; frames alone give none. In the third
    // case "frame zz" is dropped as unreadable while "frame 10" counts even without a file name,
    // which leaves 1 frame.
    const struct { const char *text; bool report; int frames; } cases[] = {
        {"", false, 0},
        {"nonsense\nframe 1\t2\t3\n", false, 0},
        {"signal SIGBUS\nframe zz\t\t\nframe 10\t20\n", true, 1},
        {"exception Exception: uncaught exception\n", true, 0},
    };
    for (const auto &c : cases) {
        // The record is written afresh in each round, because taking the report consumes it.
        fnd::files::writeAtomically(pending, QByteArray(c.text));
        const fnd::Value r = CrashReporter::takePendingReport(dir);
        EXPECT_EQ(r.isDictionary(), c.report) << c.text;
        EXPECT_EQ(r.arrayForKey("Callstack").count(), c.frames) << c.text;
    }
    // The third field names the library of the frame. Its symbols cannot be read here, yet the
    // frame has to stay in the stack with the library's name.
    fnd::files::writeAtomically(pending, ("signal SIGSEGV\nframe 1000\t1000\t" + junk + "\n").toUtf8());
    const fnd::Value r = CrashReporter::takePendingReport(dir);
    ASSERT_EQ(r.arrayForKey("Callstack").count(), 1);
    EXPECT_TRUE(r.stringArrayForKey("Callstack").first().contains("junk.so"));
}

namespace {
// An RSA pair made for one test plays the payment server: sign() uses the private half, and
// publicKey is handed to verify(). The struct owns the key until its destructor.
struct Keys {
    QString publicKey;
    EVP_PKEY *key = nullptr;
    Keys() {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 1024);
        EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_CTX_free(ctx);
        unsigned char *der = nullptr;
        // Given a null pointer, i2d_PUBKEY allocates the buffer itself. It must go back through
        // OPENSSL_free, and only after the Base64 text has been made from it.
        const int len = i2d_PUBKEY(key, &der);
        publicKey = QString::fromLatin1(QByteArray(reinterpret_cast<char *>(der), len).toBase64());
        OPENSSL_free(der);
    }
    ~Keys() { EVP_PKEY_free(key); }
    QString sign(const QByteArray &content) const {
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        size_t len = 0;
        // The digest has to be the one verify() uses; with another, even the untouched order would
        // fail.
        EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, key);
        EVP_DigestSignUpdate(ctx, content.constData(), size_t(content.size()));
        // With no buffer this call only tells the greatest possible length. The second call writes
        // the signature and sets len to its real size, 128 bytes for a 1024-bit key, and the array
        // is cut to that.
        EVP_DigestSignFinal(ctx, nullptr, &len);
        QByteArray sig(int(len), 0);
        EVP_DigestSignFinal(ctx, reinterpret_cast<unsigned char *>(sig.data()), &len);
        EVP_MD_CTX_free(ctx);
        return QString::fromLatin1(sig.left(int(len)).toBase64());
    }
};

// Builds a return link whose query is percent-encoded JSON. The outer memo is a dictionary, the
// inner one a plain message, and the status travels as text, so 9000 is sent as "9000".
QUrl paymentURL(int status, const QString &result) {
    const fnd::Value memo{{"memo", fnd::Value{{"ResultStatus", QString::number(status)}, {"memo", QString("message")}, {"result", result}}}};
    return QUrl(QStringLiteral("AlixPaySonvela://safepay/?") + QString::fromLatin1(memo.toJson().toPercentEncoding()));
}
}  // namespace

TEST(AlipayResult, ParsesAndVerifiesTheSignedOrder) {
    Keys keys;
    const QString content = QStringLiteral("partner=\"2088\"&out_trade_no=\"A1\"&total_fee=\"6.00\"&success=\"true\"");
    // The signature covers content exactly, quotes included. The two fields added here lie outside
    // it, so the parser must cut signedContent before "&sign_type".
    const QString good = content + "&sign_type=\"RSA\"&sign=\"" + keys.sign(content.toUtf8()) + "\"";
    const auto parsed = AlipayResult::fromURL(paymentURL(9000, good));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->statusCode, 9000);
    EXPECT_EQ(parsed->signedContent, content);
    EXPECT_TRUE(parsed->verify(keys.publicKey));

    // The amount changed after signing: the signature no longer matches.
    QString tampered = good;
    // Base64 has no full stop, so this replacement cannot touch the signature; only the amount
    // changes.
    tampered.replace("6.00", "0.01");
    // The altered link still parses, as the dereference requires. It is verify() that refuses it,
    // so a parsed result alone proves no payment.
    EXPECT_FALSE(AlipayResult::fromURL(paymentURL(9000, tampered))->verify(keys.publicKey));
    EXPECT_FALSE(parsed->verify(QString()));
    // A query without the expected JSON, or no query, gives no result at all instead of one with
    // default values.
    EXPECT_FALSE(AlipayResult::fromURL(QUrl("AlixPaySonvela://safepay/?nothing")).has_value());
    EXPECT_FALSE(AlipayResult::fromURL(QUrl("AlixPaySonvela://safepay/")).has_value());
}

TEST(Reachability, AScriptedChangeIsAnnouncedOnce) {
    Reachability monitor(QStringLiteral("www.example.com"));
    QObject owner;
    int changes = 0;
    // Passing &monitor limits the observer to this monitor's announcements, so others cannot
    // disturb the count.
    fnd::NotificationCenter::defaultCenter().addObserver(&owner, Reachability::kReachabilityChangedNotification,
                                                         [&](const fnd::Notification &) { ++changes; }, &monitor);
    // The status is scripted before the notifier starts, so the first announcement does not depend
    // on the machine's network.
    Reachability::setStatusOverride(2);
    monitor.startNotifier();
    // Announcements go through the main queue; without draining it the count would still be 0.
    fnd::drainMainQueue();
    const int initial = changes;   // the first status is announced
    EXPECT_EQ(initial, 1);
    Reachability::setStatusOverride(1);
    fnd::drainMainQueue();
    EXPECT_EQ(monitor.currentReachabilityStatus(), Reachability::ReachableViaWWAN);
    EXPECT_EQ(changes, initial + 1);
    Reachability::setStatusOverride(1);   // no change, no announcement
    fnd::drainMainQueue();
    EXPECT_EQ(changes, initial + 1);
    // The override is static and would otherwise reach into later tests.
    Reachability::setStatusOverride(-1);
}

TEST(PushService, RegistrationAnswersWithTheTokenOrAFailure) {
    PushService::reset();
    QByteArray got;
    QString failure;
    PushService::setHandlers([&](const QByteArray &t) { got = t; }, [&](const QString &e) { failure = e; }, {});
    // With no token to give, registration has to answer through the failure handler.
    PushService::setDeviceToken(QByteArray());
    PushService::registerForRemoteNotificationTypes(7);
    // The answer comes through the main queue and not from within the registration call.
    fnd::drainMainQueue();
    EXPECT_FALSE(failure.isEmpty());
    PushService::setDeviceToken(QByteArray::fromHex("0a1b2c"));
    PushService::registerForRemoteNotificationTypes(7);
    fnd::drainMainQueue();
    EXPECT_EQ(got, QByteArray::fromHex("0a1b2c"));
    EXPECT_EQ(PushService::registeredTypes(), 7);
    // The handlers refer to local variables of this test, so none may be called after it returns.
    PushService::reset();
}

namespace {
// Stands in for the app towards both the payment queue and the product request. Transactions are
// appended in order of arrival, so seen[0] and seen[1] are successive states of one payment; a
// product response replaces the previous one.
struct Recorder : PaymentTransactionObserver, ProductsRequestDelegate {
    QList<PaymentTransaction> seen;
    QList<StoreProduct> products;
    QStringList invalid;
    void updatedTransactions(PaymentQueue *, const QList<PaymentTransaction> &t) override { seen << t; }
    void didReceiveResponse(ProductsRequest *, const QList<StoreProduct> &p, const QStringList &i) override {
        products = p;
        invalid = i;
    }
};
}  // namespace

TEST(Store, PaymentsFollowThePolicyAndStayUntilFinished) {
    PaymentQueue::resetForTests();
    PaymentQueue::setCatalogue({StoreProduct{"coins.60", "60 coins", "", 6}});
    Recorder r;
    // One identifier is in the catalogue and one is not. The unknown one must come back as invalid
    // without spoiling the answer for the other.
    ProductsRequest request({"coins.60", "coins.bogus"});
    request.setDelegate(&r);
    request.start();
    // The invalid list is set in the same callback as the products, so it is ready once this wait
    // ends.
    ASSERT_TRUE(sv::test::waitUntil([&] { return !r.products.isEmpty(); }, 5));
    EXPECT_EQ(r.products[0].localizedTitle, "60 coins");
    EXPECT_EQ(r.invalid, QStringList{"coins.bogus"});

    PaymentQueue *queue = PaymentQueue::defaultQueue();
    queue->addTransactionObserver(&r);
    struct Case {
        PaymentQueue::Policy policy;
        int finalState;
    };
    // Approve must lead from Purchasing to Purchased, Decline from Purchasing to Failed. The
    // policy is set before the payment is added, since it decides that payment's outcome.
    for (const Case c : {Case{PaymentQueue::Approve, PaymentTransaction::Purchased}, Case{PaymentQueue::Decline, PaymentTransaction::Failed}}) {
        r.seen.clear();
        PaymentQueue::setPolicy(c.policy);
        const QString id = queue->addPayment("coins.60");
        ASSERT_TRUE(sv::test::waitUntil([&] { return r.seen.size() == 2; }, 5));
        EXPECT_EQ(r.seen[0].transactionState, PaymentTransaction::Purchasing);
        EXPECT_EQ(r.seen[1].transactionState, c.finalState);
        // A receipt comes with a purchase and not with a failure.
        EXPECT_EQ(!r.seen[1].transactionReceipt.isEmpty(), c.finalState == PaymentTransaction::Purchased);
        EXPECT_EQ(queue->transactions().size(), 1);   // unfinished until the app says so
        queue->finishTransaction(id);
        EXPECT_TRUE(queue->transactions().isEmpty());
    }
    // Manual: a test settles it; a settled transaction is not settled twice.
    r.seen.clear();
    PaymentQueue::setPolicy(PaymentQueue::Manual);
    const QString id = queue->addPayment("coins.60");
    // Under Manual only the Purchasing update arrives by itself, so one entry is awaited here
    // instead of two.
    ASSERT_TRUE(sv::test::waitUntil([&] { return r.seen.size() == 1; }, 5));
    EXPECT_TRUE(queue->complete(id, PaymentTransaction::Failed, 2));
    EXPECT_FALSE(queue->complete(id, PaymentTransaction::Purchased));
    // No wait stands before this check: complete() has to notify observers before it returns, and
    // the refused second call must not add an update.
    EXPECT_EQ(r.seen.back().errorCode, 2);
    // The queue outlives this function and the recorder does not, so the observer is taken off
    // first.
    queue->removeTransactionObserver(&r);
    PaymentQueue::resetForTests();
}

TEST(Store, AnUnfinishedPurchaseIsOfferedAgainAtTheNextRun) {
    PaymentQueue::resetForTests();
    PaymentQueue::setPolicy(PaymentQueue::Approve);
    Recorder first;
    PaymentQueue::defaultQueue()->addTransactionObserver(&first);
    const QString id = PaymentQueue::defaultQueue()->addPayment("coins.60", 2);
    ASSERT_TRUE(sv::test::waitUntil([&] { return first.seen.size() == 2; }, 5));
    const QByteArray receipt = first.seen[1].transactionReceipt;
    // With true, the reset keeps the unfinished purchase, as a restart of the app would; the plain
    // reset at the start of the test clears the ground.
    PaymentQueue::resetForTests(true);   // the app ended before the server answered

    Recorder second;
    PaymentQueue::defaultQueue()->addTransactionObserver(&second);
    // The new observer gets a single update, already Purchased: the payment does not go through
    // Purchasing again.
    ASSERT_TRUE(sv::test::waitUntil([&] { return second.seen.size() == 1; }, 5));
    EXPECT_EQ(second.seen[0].transactionIdentifier, id);
    EXPECT_EQ(second.seen[0].transactionState, PaymentTransaction::Purchased);
    EXPECT_EQ(second.seen[0].quantity, 2);
    EXPECT_EQ(second.seen[0].transactionReceipt, receipt);
    // A new payment does not reuse the kept one's identifier.
    EXPECT_NE(PaymentQueue::defaultQueue()->addPayment("coins.60"), id);
    PaymentQueue::defaultQueue()->finishTransaction(id);
    PaymentQueue::defaultQueue()->removeTransactionObserver(&second);
    PaymentQueue::resetForTests(true);

    Recorder third;
    PaymentQueue::defaultQueue()->addTransactionObserver(&third);
    // The condition is never met, so this just runs the event loop for 0.2 seconds and gives a
    // wrongly kept purchase time to show up.
    sv::test::waitUntil([] { return false; }, 0.2);
    // The second payment above was never finished and may be offered here, so the test looks for
    // the finished identifier and does not expect an empty list.
    for (const PaymentTransaction &t : third.seen)
        EXPECT_NE(t.transactionIdentifier, id);   // finished: gone for good
    PaymentQueue::defaultQueue()->removeTransactionObserver(&third);
    PaymentQueue::resetForTests();
}

TEST(ImagePicker, APictureLargerThanTheAlbumTakesIsNotReadAndEndsAsACancel) {
    struct Delegate : QObject, ImagePickerDelegate {
        QList<fnd::Value> picked;
        int cancelled = 0;
        void didFinishPickingMediaWithInfo(ImagePicker *, const fnd::Value &info) override { picked << info; }
        void imagePickerControllerDidCancel(ImagePicker *) override { ++cancelled; }
    } delegate;
    const QString path = sv::test::tempDir() + "/picture.png";
    ImagePicker::resetForTests();
    // The chooser takes the place of the file dialog and answers at once with the prepared path.
    ImagePicker::setChooser([&](ImagePicker *, std::function<void(const QString &)> done) { done(path); });
    // The limit itself is still accepted, one byte more is refused, and an empty file is refused
    // too.
    const struct {
        qint64 size;
        bool picked;
    } cases[] = {{ImagePicker::kMaxImageBytes, true}, {ImagePicker::kMaxImageBytes + 1, false}, {0, false}};
    for (const auto &c : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(file.resize(c.size));   // sparse: no real bytes written
        file.close();
        delegate.picked.clear();
        delegate.cancelled = 0;
        ImagePicker picker;
        picker.setDelegate(&delegate);
        ASSERT_TRUE(picker.present(nullptr, false));
        // The picker owes exactly one answer, a picture or a cancel; this sum would miss 1 if both
        // came together.
        ASSERT_TRUE(sv::test::waitUntil([&] { return delegate.cancelled + delegate.picked.size() == 1; }, 10)) << c.size;
        EXPECT_EQ(delegate.picked.size(), c.picked ? 1 : 0) << c.size;
        if (c.picked) {
            // The file holds only zeros and is no decodable picture, so originalImage must carry
            // the file's bytes at their full length.
            EXPECT_EQ(delegate.picked[0].dataForKey("originalImage").size(), c.size);
        }
    }
    ImagePicker::resetForTests();
}

// Without a chooser the camera source takes one still of the camera SV_CAMERA names; a picker
// gone while its camera still runs hears nothing and leaves nothing behind.
TEST(ImagePicker, TheCameraTakesOneStillAndAPickerMayGoWhileItRuns) {
    struct Delegate : QObject, ImagePickerDelegate {
        QList<fnd::Value> picked;
        int cancelled = 0;
        // Used for comparing addresses only; it is not dereferenced, because the picker is already
        // destroyed.
        ImagePicker *gone = nullptr;   // the picker last dropped: it must say nothing more
        int fromGone = 0;
        void didFinishPickingMediaWithInfo(ImagePicker *p, const fnd::Value &info) override {
            picked << info;
            fromGone += p == gone ? 1 : 0;
        }
        void imagePickerControllerDidCancel(ImagePicker *p) override {
            ++cancelled;
            fromGone += p == gone ? 1 : 0;
        }
    } delegate;
    // Set before a picker is presented, so that the camera can be looked up by this name. Its
    // stills measure 640 by 480.
    qputenv("SV_CAMERA", "synthetic");
    ImagePicker::resetForTests();
    for (int i = 0; i < 3; ++i) {
        ImagePicker picker;
        picker.setSourceType(ImagePicker::Camera);
        // Editing is allowed in the middle round alone, so editedImage must appear there and be
        // absent before and after.
        picker.setAllowsEditing(i == 1);
        picker.setDelegate(&delegate);
        ASSERT_TRUE(picker.present(nullptr, false));
        // The list is not cleared between rounds: after round 2 it holds three pictures.
        ASSERT_TRUE(sv::test::waitUntil([&] { return delegate.picked.size() == i + 1; }, 10)) << i;
        const QImage still = QImage::fromData(delegate.picked.last().dataForKey("originalImage"));
        EXPECT_EQ(still.size(), QSize(640, 480));
        EXPECT_EQ(delegate.picked.last().contains(QStringLiteral("editedImage")), i == 1);
    }
    for (int i = 0; i < 3; ++i) {
        // Held by pointer so that the test picks the moment of destruction, after 0, 0.01 or 0.02
        // seconds of running camera.
        auto picker = std::make_unique<ImagePicker>();
        picker->setSourceType(ImagePicker::Camera);
        picker->setDelegate(&delegate);
        ASSERT_TRUE(picker->present(nullptr, false));
        // Started, then gone at once or after a few of the camera's turns.
        sv::test::waitUntil([&] { return false; }, 0.01 * i);
        // Noted before the destruction, so a message sent from the destructor itself would count
        // as well.
        delegate.gone = picker.get();
        picker.reset();
        // Leaves time for a late frame to reach the delegate, if the camera were still tied to the
        // picker.
        sv::test::waitUntil([&] { return false; }, 0.05);
        EXPECT_EQ(delegate.fromGone, 0) << i;
        // A later picker may be allocated at the same address and must not be taken for the one
        // that is gone.
        delegate.gone = nullptr;
    }
    EXPECT_EQ(delegate.cancelled, 0);
    qunsetenv("SV_CAMERA");
    ImagePicker::resetForTests();
}
