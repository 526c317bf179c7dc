// sonvela: the program. Starts the application object with AppDele and the six-tab shell.
//   sonvela [URL]                a link of the app's own scheme, or the payment return
//   --push JSON                  a remote-notification payload (at launch, or to the running instance)
//   --push-token HEX             the device token the push stand-in hands out
//   --remote-control N           a remote-control event subtype (100 play ... 105 previous)
//   --screenshot PNG             with --quit-after: save the window before quitting
//   --quit-after SECONDS         end after that many seconds
//   --quit                       asks the running instance to end (as a quit from the desktop)
//   --script FILE                plays a script of touches on the window (ui::TouchScript)
//   --version                    the bundle's version, read from the resources the program found
// A second start hands its link or payload to the running instance and ends.

#include "AppDele.h"
#include "Application.h"
#include "BackgroundQueues.h"
#include "BundleInfo.h"
#include "DesktopLifecycle.h"
#include "FileOperation.h"
#include "ImagePicker.h"
#include "NowPlaying.h"
#include "Paths.h"
#include "PushService.h"
#include "ShellScreens.h"
#include "SingleInstance.h"
#include "TouchScript.h"
#include "Value.h"
#include "Window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <algorithm>
#include <functional>

int main(int argc, char **argv) {
    // A terminal that stops reading never holds the app up, not even before its log begins.
    FileOperation::unblockTerminal();
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sonvela"));
    // The toolkit's own dialogs (the picture chooser) speak the app's language, when the system
    // has the toolkit's translations.
    QTranslator toolkitText;
    if (toolkitText.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&toolkitText);
    // Read from the bundle's Info.plist, so `--version` also shows the program found its resources
    // (an installed program looks for them beside its own folder).
    QApplication::setApplicationVersion(fnd::BundleInfo::bundleVersion());
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("A link to open."));
    const QCommandLineOption push(QStringLiteral("push"), QStringLiteral("Remote-notification payload (JSON)."), QStringLiteral("json"));
    const QCommandLineOption token(QStringLiteral("push-token"), QStringLiteral("Push device token (hex)."), QStringLiteral("hex"));
    const QCommandLineOption remote(QStringLiteral("remote-control"), QStringLiteral("Remote-control subtype."), QStringLiteral("n"));
    const QCommandLineOption shot(QStringLiteral("screenshot"), QStringLiteral("Save a PNG before quitting."), QStringLiteral("png"));
    const QCommandLineOption quit(QStringLiteral("quit-after"), QStringLiteral("Quit after seconds."), QStringLiteral("seconds"));
    const QCommandLineOption quitNow(QStringLiteral("quit"), QStringLiteral("Ask the running instance to quit."));
    const QCommandLineOption script(QStringLiteral("script"), QStringLiteral("Play a script of touches."), QStringLiteral("file"));
    parser.addOptions({push, token, remote, shot, quit, quitNow, script});
    parser.process(qapp);
    QStringList scriptLines;
    if (parser.isSet(script) && !ui::TouchScript::load(parser.value(script), &scriptLines))
        return 2;

    QStringList messages;
    for (const QString &url : parser.positionalArguments())
        messages << QStringLiteral("url ") + url;
    if (parser.isSet(push))
        messages << QStringLiteral("push ") + parser.value(push);
    if (parser.isSet(remote))
        messages << QStringLiteral("remote ") + parser.value(remote);
    if (parser.isSet(quitNow))
        messages << QStringLiteral("quit");

    // What the running instance does with a message; set once the app is whole. Messages are
    // only read by the event loop, which runs after that.
    std::function<void(const QString &)> deliver;
    SingleInstance instance(fnd::paths::home());
    if (!messages.isEmpty() && instance.handOver(messages))
        return 0;
    if (parser.isSet(quitNow))
        return 1;   // nothing running to quit
    if (messages.isEmpty() && instance.handOver({}))
        return 0;   // already running: one window only
    // Listen at once: the start below sends requests and takes a while on a busy machine, and a
    // second start in that time must find this instance rather than open a second window.
    instance.listen([&deliver](const QString &message) {
        if (deliver)
            deliver(message);
    });

    AppDele::initialize(true);
    ShellScreens::registerAll();
    if (parser.isSet(token))
        PushService::setDeviceToken(QByteArray::fromHex(parser.value(token).toLatin1()));

    // The photo library is the user's pictures folder through a file dialog; there is no camera
    // capture screen on the desktop, so a camera picker ends as a cancel.
    ImagePicker::setChooser([](ImagePicker *picker, std::function<void(const QString &)> done) {
        if (picker->sourceType() == ImagePicker::Camera) {
            done(QString());
            return;
        }
        QStringList patterns{QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.gif")};
        if (picker->mediaTypes().contains(QStringLiteral("public.movie")))
            patterns << QStringLiteral("*.mp4") << QStringLiteral("*.mov") << QStringLiteral("*.m4v");
        // The pictures folder when there is one, else the home folder (a missing folder would
        // stand typed in the name field).
        QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (!QFileInfo(folder).isDir())
            folder = QDir::homePath();
        // Over the app's window, and no wider or taller than it, so its buttons show.
        QWidget *over = QApplication::activeWindow();
        auto *dialog = new QFileDialog(over, QStringLiteral("选择照片"), folder,
                                       QStringLiteral("图片 (%1)").arg(patterns.join(QLatin1Char(' '))));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        if (over) {
            const QSize fit = dialog->sizeHint().boundedTo(over->size());
            dialog->resize(fit);
            dialog->move(over->geometry().topLeft() + QPoint((over->width() - fit.width()) / 2, (over->height() - fit.height()) / 2));
        }
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
            const QStringList files = dialog->selectedFiles();
            done(result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString());
        });
        dialog->open();
    });

    AppDele delegate;
    ui::Application *app = ui::Application::sharedApplication();
    app->setDelegate(&delegate);

    deliver = [app, &delegate](const QString &message) {
        if (message.startsWith(QLatin1String("url ")))
            delegate.openURL(app, QUrl(message.mid(4)), QString());
        else if (message.startsWith(QLatin1String("push ")))
            PushService::injectPayloadJson(message.mid(5).toUtf8());
        else if (message.startsWith(QLatin1String("remote ")))
            NowPlaying::sendRemoteControlEvent(message.mid(7).toInt());
        else if (message == QLatin1String("quit"))
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    };

    fnd::Value options = fnd::Value::dictionary();
    if (parser.isSet(push)) {
        const fnd::Value payload = fnd::Value::fromJson(parser.value(push).toUtf8());
        if (payload.isDictionary())
            options.set(QString::fromLatin1(AppDele::kRemoteNotificationKey), payload);
    }
    app->launch(options);
    // The desktop's window activation, hiding and minimising drive the app's life cycle.
    QWidget *host = delegate.window() ? delegate.window()->hostView() : nullptr;
    ui::DesktopLifecycle lifecycle(app, host ? host->windowHandle() : nullptr);
    for (const QString &m : messages) {
        if (!m.startsWith(QLatin1String("push ")))
            QTimer::singleShot(0, &qapp, [deliver, m] { deliver(m); });
    }

    if (parser.isSet(quit)) {
        const int ms = int(parser.value(quit).toDouble() * 1000);
        const QString png = parser.value(shot);
        QTimer::singleShot(ms, &qapp, [&delegate, png] {
            if (!png.isEmpty() && delegate.window())
                delegate.window()->saveScreenshot(png);
            QApplication::quit();
        });
    }
    ui::TouchScript touches([&delegate] { return delegate.window(); }, scriptLines);
    touches.setOpener(&ShellScreens::openRegistered);
    if (parser.isSet(script))
        touches.start();
    QObject::connect(&qapp, &QCoreApplication::aboutToQuit, [app] { app->terminate(); });
    const int status = qapp.exec();
    // Work still queued (picture decodes, cache reads) is dropped, writes still queued run, and
    // what runs is finished, while the application object and the statics are whole.
    fnd::stopBackgroundQueues();
    return status;
}
