/*
 * Browses one directory in two tables: a flat list above and the same entries grouped by kind
 * below. refresh reads the directory into menuList_ and counts_, and both tables draw from these,
 * so the two must change together. Tapping a folder pushes another browser, and tapping a file
 * mails it. Deleting and creating go through alerts, whose tags tell clickedButtonAtIndex what to
 * do. The lower bars send the directory's list or ask for a new folder or file.
 */
#include "NavController.h"

#include "AlertView.h"
#include "AppLog.h"
#include "Application.h"
#include "BarButtonItem.h"
#include "BundleInfo.h"
#include "Crypto.h"
#include "Files.h"
#include "ImageView.h"
#include "Label.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "Paths.h"
#include "ScreenCommon.h"
#include "TabBar.h"
#include "TabBarItem.h"
#include "TableView.h"
#include "TableViewCell.h"
#include "TextField.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>
#include <QUrl>

// When set, this composes the mail and returns a result code for mailComposeDidFinish; when empty,
// sentEmail opens a mail link instead.
std::function<int(const NavController::Mail &)> NavController::mailComposer;

namespace {
const char *const kKinds[] = {"Audio", "Video", "Image", "Other", "Unknown", "Folder"};
}

// A missing or empty setting falls back to the built-in address.
QString NavController::supportAddress() {
    const QString configured = fnd::BundleInfo::value(QStringLiteral("SupportEmail")).toString();
    return configured.isEmpty() ? QStringLiteral("support@sonvela.com") : configured;
}

NavController::NavController(const QString &workingDir, bool isRoot, QObject *parent)
    : ui::ViewController(parent), dir_(workingDir), isRoot_(isRoot) {}

// Only stores the path; the tables keep showing the old directory until refresh runs.
void NavController::setWorkingDirectory(const QString &dir) {
    appLog(QStringLiteral("setWorkingDirectory"));
    dir_ = dir;
}

QString NavController::getPathForFileName(const QString &name) const { return dir_ + QLatin1Char('/') + name; }

// Builds a row's entry from its name. The extension is tested before isFolder, so a folder called
// "clip.mp4" gets type 1, not 5; didSelectRowAtIndexPath asks the disk and still opens it as a
// folder. The type doubles as the index into counts_ and as the section number in the kinds table,
// so it must stay within 0 to 5.
fnd::Value NavController::classify(const QString &name, bool isFolder) {
    const QString n = name.toLower();
    // The title keeps the name's original case, because paths are rebuilt from it; the lower-case
    // copy serves only the matching.
    auto entry = [&name](const char *text, const char *icon, int type) {
        return fnd::Value{{"title", name}, {"explainText", QString::fromUtf8(text)}, {"IconFile", QString::fromUtf8(icon)},
                          {"fileType", type}};
    };
    for (const char *ext : {".mov", ".mp4", ".m4v", ".mpg"}) {
        if (n.endsWith(QLatin1String(ext)))
            return entry("Video", "mp4.png", 1);
    }
    if (n.endsWith(QLatin1String(".txt")))
        return entry("Text", "rtf.png", 3);
    if (n.endsWith(QLatin1String(".html")) || n.endsWith(QLatin1String(".htm")))
        return entry("HTML", "html.png", 3);
    if (n.endsWith(QLatin1String(".wav")))
        return entry("Audio", "mp3.png", 0);
    if (n.endsWith(QLatin1String(".rtf")))
        return entry("Text", "rtf.png", 3);
    if (n.endsWith(QLatin1String(".mp3")))
        return entry("Audio", "mp3.png", 0);
    if (n.endsWith(QLatin1String(".png")) || n.endsWith(QLatin1String(".gif")) || n.endsWith(QLatin1String(".jpg")))
        return entry("Image", "jpg.png", 2);
    if (n.endsWith(QLatin1String(".pdf")))
        return entry("PDF", "pdf.png", 3);
    if (isFolder)
        return entry("Folder", "Folder.png", 5);
    return entry("Unknown filetype", "unknown.png", 4);
}

int NavController::kindCount(int fileType) const { return fileType >= 0 && fileType < 6 ? counts_[fileType] : 0; }

void NavController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    common::hideTabBar(this, true);
    // The title drops the last extension, so "songs.old" shows as "songs". A name such as
    // ".config" has nothing before its dot and is shown whole.
    setTitle(QFileInfo(dir_).completeBaseName().isEmpty() ? QFileInfo(dir_).fileName() : QFileInfo(dir_).completeBaseName());
    const double w = view()->width(), h = view()->height();
    constexpr double kBar = 49;
    // The tables share what is left below the top 64 and above the two bars: a height of 568 gives
    // (568 - 64 - 98) / 2 = 203 each, so they start at 64 and 267 and end at 470, where the first
    // bar begins.
    const double tableHeight = (h - 64 - 2 * kBar) / 2;
    list_ = new ui::TableView(QRectF(0, 64, w, tableHeight));
    kinds_ = new ui::TableView(QRectF(0, 64 + tableHeight, w, tableHeight));
    for (ui::TableView *t : {list_, kinds_}) {
        t->setDataSource(this);
        t->setDelegate(this);
        view()->addSubview(t);
    }
    auto makeBar = [this, w](double y, const QStringList &titles) {
        auto *bar = new ui::TabBar(QRectF(0, y, w, kBar));
        QList<ui::TabBarItem *> items;
        for (int i = 0; i < titles.size(); ++i) {
            auto *item = new ui::TabBarItem(bar);
            item->setTitle(titles[i]);
            item->setTag(i);
            items << item;
        }
        bar->setItems(items);
        // The handler passes its own bar along, since tabBarDidSelectItem serves both bars and an
        // index alone would be ambiguous.
        bar->onSelect = [this, bar](int index) { tabBarDidSelectItem(bar, index); };
        view()->addSubview(bar);
        return bar;
    };
    listModeTabbar_ = makeBar(h - 2 * kBar, {QStringLiteral("Send list")});
    optionBalk_ = makeBar(h - kBar, {QStringLiteral("New folder"), QStringLiteral("New file")});
    optionBalk_->setSelectedIndex(-1);
    listModeTabbar_->setSelectedIndex(0);
    // The root browser leaves through its reload button; a deeper one keeps the back button.
    ui::NavigationItem *item = navigationItem();
    if (isRoot_) {
        auto *reloadButton = new ui::BarButtonItem(ui::BarButtonItem::SystemItemRefresh);
        reloadButton->addTarget(this, [this](ui::Control *) { reload(); }, ui::ControlEventTouchUpInside);
        reloadButton->setParent(this);   // the bar shows it; the screen keeps it
        item->setLeftBarButtonItem(reloadButton);
    } else if (auto *left = qobject_cast<ui::Button *>(item->leftBarButtonItem())) {
        left->setTitle(QStringLiteral("Back"));
    }
    setEditButton(QStringLiteral("Edit"), ui::BarButtonItem::StyleBordered);
    // Comes last because it reloads the tables made above.
    refresh();
}

// Swaps in a new button instead of changing the old one. The old one is deleted later, not at
// once, because toggleEditMode runs from that button's own touch handler and the sender must
// survive until the handler returns.
void NavController::setEditButton(const QString &title, int style) {
    ui::NavigationItem *item = navigationItem();
    if (ui::View *old = item->rightBarButtonItem())
        old->deleteLater();
    auto *edit = new ui::BarButtonItem(title, ui::BarButtonItem::Style(style));
    edit->addTarget(this, [this](ui::Control *) { toggleEditMode(); }, ui::ControlEventTouchUpInside);
    edit->setParent(this);
    item->setRightBarButtonItem(edit);
}

// Removes the highlight left by the row that opened a deeper folder when the user comes back.
void NavController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    for (ui::TableView *t : {list_, kinds_}) {
        if (t && t->indexPathForSelectedRow().isValid())
            t->deselectRowAtIndexPath(t->indexPathForSelectedRow(), false);
    }
}

// Rebuilds the entries and the six counts from disk. It may run before the view is loaded, hence
// the null tests on the tables.
void NavController::refresh() {
    appLog(QStringLiteral("path : %1").arg(dir_));
    menuList_ = fnd::Value::array();
    for (int &c : counts_)
        c = 0;
    for (const QString &name : fnd::files::list(dir_)) {
        // The root browser lists just these two folders and passes over everything else beside
        // them.
        if (isRoot_ && name != QLatin1String("Documents") && name != QLatin1String("Library"))
            continue;
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const fnd::Value entry = classify(name, fnd::files::isDirectory(getPathForFileName(name)));
        // classify returns only types 0 to 5, so the index stays inside counts_.
        ++counts_[entry.integerForKey(QStringLiteral("fileType"))];
        menuList_.append(entry);
    }
    if (list_)
        list_->reloadData();
    if (kinds_)
        kinds_->reloadData();
}

void NavController::toggleEditMode() {
    editing_ = !editing_;
    list_->setEditing(editing_, true);
    kinds_->setEditing(editing_, true);
    if (editing_) {
        setEditButton(QStringLiteral("Done"), ui::BarButtonItem::StyleDone);
    } else {
        setEditButton(QStringLiteral("Edit"), ui::BarButtonItem::StyleBordered);
        // Leaving edit mode reads the directory again, which also picks up changes made on disk in
        // the meantime.
        refresh();
    }
}

void NavController::didFinishPlayback() { appLog(QStringLiteral("didFinishPlayback")); }

// Leaves the screen and does not reread anything: it brings back the tab bar that viewDidLoad hid,
// then pops this controller.
void NavController::reload() {
    common::hideTabBar(this, false);
    common::popView(this);
}

// Filters menuList_ in its own order on each call. With types 5, 0, 5 in the list, kind 5 yields
// list rows 0 and 2, so row 1 of section 5 is list row 2.
fnd::Value NavController::entriesOfKind(int kind) const {
    fnd::Value out = fnd::Value::array();
    for (const fnd::Value &e : menuList_) {
        if (e.integerForKey(QStringLiteral("fileType")) == kind)
            out.append(e);
    }
    return out;
}

int NavController::numberOfSectionsInTableView(ui::TableView *tableView) { return tableView == kinds_ ? 6 : 1; }

int NavController::numberOfRowsInSection(ui::TableView *tableView, int section) {
    // This count must equal the length of entriesOfKind for the section, because
    // cellForRowAtIndexPath indexes that result with the row.
    if (tableView == kinds_)
        return kindCount(section);
    return menuList_.count();
}

ui::TableViewCell *NavController::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
    const bool list = tableView == list_;
    const fnd::Value entry = list ? menuList_.at(indexPath.row) : entriesOfKind(indexPath.section).at(indexPath.row);
    // The two cell styles need separate reuse names; only the subtitle style gets its detail text
    // set below.
    const QString id = list ? QStringLiteral("list") : QStringLiteral("kind");
    ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(id);
    if (!cell)
        cell = new ui::TableViewCell(list ? ui::TableViewCell::StyleSubtitle : ui::TableViewCell::StyleDefault, id);
    cell->textLabel()->setText(entry.QVMStringForKey(QStringLiteral("title")));
    if (list)
        cell->detailTextLabel()->setText(entry.QVMStringForKey(QStringLiteral("explainText")));
    cell->imageView()->setImage(ui::Image::named(entry.QVMStringForKey(QStringLiteral("IconFile"))));
    cell->setAccessoryType(ui::TableViewCell::AccessoryDisclosureIndicator);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyleGray);
    cell->setTag(int(entry.integerForKey(QStringLiteral("fileType"))));
    return cell;
}

// True for the app's home folder and for whatever lies directly in it: with home "/h", both "/h"
// and "/h/Documents" match but "/h/Documents/a.txt" does not. Canonical paths resolve links and
// dots, so different spellings of one folder compare equal. A path that does not exist has no
// canonical form and gives false.
bool NavController::isProtectedPath(const QString &path) {
    const QString home = QFileInfo(fnd::paths::home()).canonicalFilePath();
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (home.isEmpty() || canonical.isEmpty())
        return false;
    // The parent is taken from the path before its last part is resolved, so a link placed
    // directly in home matches even when it points elsewhere.
    return canonical == home || QFileInfo(info.absolutePath()).canonicalFilePath() == home;
}

// Removes a list row together with its file or folder tree. It returns false, with nothing
// changed, for a row out of range or a protected path, and makes that test itself whatever
// askToDelete decided.
bool NavController::deleteRow(int row) {
    appLog(QStringLiteral("removing file"));
    if (menuList_.count() == 0 || row < 0 || row >= menuList_.count())
        return false;
    const fnd::Value entry = menuList_.at(row);
    const QString path = getPathForFileName(entry.QVMStringForKey(QStringLiteral("title")));
    if (isProtectedPath(path)) {
        appLog(QStringLiteral("not removing %1: a folder of the app's home").arg(path));
        return false;
    }
    const int kind = int(entry.integerForKey(QStringLiteral("fileType")));
    // An entry with a type outside 0 to 5 is counted as unknown, type 4.
    const int k = kind >= 0 && kind < 6 ? kind : 4;
    if (counts_[k] > 0)
        --counts_[k];
    fnd::files::removeRecursively(path);
    // The entry must be gone from menuList_ before the table is told, since the table's row count
    // comes from that list.
    menuList_.removeAt(row);
    if (list_)
        list_->deleteRowsAtIndexPaths({ui::IndexPath::make(row, 0)}, ui::TableView::RowAnimationLeft);
    if (kinds_)
        kinds_->reloadData();
    return true;
}

void NavController::askToDelete(const fnd::Value &entry) {
    const QString name = entry.QVMStringForKey(QStringLiteral("title"));
    if (isProtectedPath(getPathForFileName(name))) {
        appLog(QStringLiteral("not offering to remove %1: a folder of the app's home").arg(name));
        if (list_)
            list_->reloadData();
        return;
    }
    // Keeps the entry and not its row number, because the list may be rebuilt while the alert is
    // open.
    pendingDelete_ = entry;
    auto *alert = new ui::AlertView(QStringLiteral("Delete \"%1\"?").arg(name),
                                    QStringLiteral("It is removed with everything in it."), this, QStringLiteral("Cancel"),
                                    {QStringLiteral("Delete")});
    alert->setTag(103);
    alert->show();
}

// Deletes nothing yet. Either table's row is turned into its entry, and askToDelete asks the user
// first; rows that no longer exist are ignored.
void NavController::commitEditingStyle(ui::TableView *tableView, ui::TableViewCellEditingStyle style,
                                       const ui::IndexPath &indexPath) {
    if (style != ui::TableViewCellEditingStyle::Delete)
        return;
    if (tableView == list_) {
        if (indexPath.row >= 0 && indexPath.row < menuList_.count())
            askToDelete(menuList_.at(indexPath.row));
    } else {
        const fnd::Value entries = entriesOfKind(indexPath.section);
        if (indexPath.row >= 0 && indexPath.row < entries.count())
            askToDelete(entries.at(indexPath.row));
    }
}

void NavController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
    const fnd::Value entry = tableView == list_ ? menuList_.at(indexPath.row) : entriesOfKind(indexPath.section).at(indexPath.row);
    const QString path = getPathForFileName(entry.QVMStringForKey(QStringLiteral("title")));
    if (fnd::files::isDirectory(path)) {
        if (auto *nav = navigationController())
            nav->pushViewController(new NavController(path, false), true);
        return;
    }
    sentEmail(path, QStringLiteral("上传资源文件"), QString());
}

// Writes the full paths of the listed entries, without descending into subfolders, to a temporary
// property list and mails it. The file is overwritten each time and is removed once the mail has
// been dealt with.
void NavController::sendFileList() {
    fnd::Value paths = fnd::Value::array();
    for (const fnd::Value &e : menuList_) {
        const QString p = getPathForFileName(e.QVMStringForKey(QStringLiteral("title")));
        appLog(QStringLiteral("strTmpPath is %1").arg(p));
        paths.append(p);
    }
    const QString file = fnd::paths::documents() + QStringLiteral("/filePaths");
    fnd::files::writeAtomically(file, paths.toPlist());
    sentEmail(file, QStringLiteral("上传本目录结构"), QString());
}

// Logs the result, for example 2 as "Result: sent"; codes outside 0 to 3 are logged as not sent.
// The temporary list is deleted whatever the result, so a composer must have finished with the
// attachment when it returns.
void NavController::mailComposeDidFinish(int result) {
    static const char *const kResults[] = {"Result: canceled", "Result: saved", "Result: sent", "Result: failed"};
    appLog(QString::fromLatin1(result >= 0 && result < 4 ? kResults[result] : "Result: not sent"));
    fnd::files::removeRecursively(fnd::paths::documents() + QStringLiteral("/filePaths"));
}

bool NavController::isSecretFile(const QString &path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString prefs = QFileInfo(fnd::paths::preferences()).canonicalFilePath();
    // The added slash limits the match to the folder's contents: a neighbour whose name merely
    // begins with the same letters does not match.
    if (!prefs.isEmpty() && (canonical == prefs || canonical.startsWith(prefs + QLatin1Char('/'))))
        return true;
    // The secret store and the session's account list stay on the device too.
    const QString name = QFileInfo(path).fileName().toLower();
    // Matches anywhere in the lower-cased file name, so "MyTokens.plist" is held back as well;
    // folder names in the path are not looked at.
    return name.contains(QLatin1String("secret")) || name.contains(QLatin1String("token"));
}

// Returns false for a file held back by isSecretFile. With a composer set it returns true whatever
// the composer's result; otherwise it returns what openURL answers. An empty path sends a mail
// without an attachment, and an empty title or body gets a default text.
bool NavController::sentEmail(const QString &filePath, const QString &title, const QString &body) {
    if (!filePath.isEmpty() && isSecretFile(filePath)) {
        appLog(QStringLiteral("Result: not sent"));
        return false;
    }
    Mail mail;
    mail.recipient = supportAddress();
    mail.subject = title.isEmpty() ? QStringLiteral("错误日志上传") : title;
    mail.body = body.isEmpty() ? QStringLiteral("上传资源文件") : body;
    if (!filePath.isEmpty()) {
        mail.attachmentPath = filePath;
        mail.attachmentName = QFileInfo(filePath).fileName();
        mail.mimeType = QStringLiteral("text/xml");
    }
    if (mailComposer) {
        mailComposeDidFinish(mailComposer(mail));
        return true;
    }
    // A mail link carries no attachment: the temporary list goes at once.
    fnd::files::removeRecursively(fnd::paths::documents() + QStringLiteral("/filePaths"));
    // The three values are escaped so that characters such as "&" cannot split the query. They go
    // into one arg call because escaped text holds sequences like "%2C", which a chained second
    // call would take for a place marker.
    const QUrl url(QStringLiteral("mailto:?to=%1&subject=%2&body=%3")
                       .arg(fnd::escapeURLArgument(mail.recipient), fnd::escapeURLArgument(mail.subject),
                            fnd::escapeURLArgument(mail.body)));
    return ui::Application::sharedApplication()->openURL(url);
}

// Also runs the tab's action, so index 0 sends the file list at once. Before the view is loaded it
// does nothing.
void NavController::setSelectedTab(int index) {
    appLog(QStringLiteral("setSelectedTab : %1").arg(index));
    if (!listModeTabbar_)
        return;
    listModeTabbar_->setSelectedIndex(index);
    tabBarDidSelectItem(listModeTabbar_, index);
}

void NavController::tabBarDidSelectItem(ui::TabBar *tabBar, int index) {
    if (tabBar == listModeTabbar_) {
        if (index == 0)
            sendFileList();
        return;
    }
    if (tabBar != optionBalk_ || (index != 0 && index != 1))
        return;
    // These tabs act as buttons: clearing the selection leaves neither one highlighted.
    optionBalk_->setSelectedIndex(-1);
    auto *alert = new ui::AlertView(index == 0 ? QStringLiteral("Create empty folder") : QStringLiteral("Create empty file"),
                                    QStringLiteral("Enter a name:\n\n\n\n"), this, QStringLiteral("Cancel"), {QStringLiteral("Ok")});
    // The tag travels with the alert and later tells createItem what to make: 101 a folder, 102 a
    // file.
    alert->setTag(index == 0 ? 101 : 102);
    alert->setAlertViewStyle(ui::AlertView::PlainTextInput);
    alert->show();
    if (ui::TextField *field = alert->textFieldAtIndex(0)) {
        field->setText(QString());
        field->setBorderStyle(ui::TextField::BorderRoundedRect);
        field->becomeFirstResponder();
    }
}

void NavController::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    if (alert->tag() == 103) {
        // Taking the entry out first means that a cancelled alert leaves nothing pending either.
        const fnd::Value entry = std::exchange(pendingDelete_, fnd::Value());
        if (buttonIndex != 1)
            return;
        // Looks the entry up by value; if a refresh has dropped it meanwhile, nothing is deleted.
        // The loop stops after the first match, as deleteRow has shifted the rows behind it.
        for (int i = 0; i < menuList_.count(); ++i)
            if (menuList_.at(i) == entry) {
                deleteRow(i);
                break;
            }
        return;
    }
    if ((alert->tag() != 101 && alert->tag() != 102) || buttonIndex != 1)
        return;
    ui::TextField *field = alert->textFieldAtIndex(0);
    createItem(alert->tag(), field ? field->text().trimmed() : QString());
}

// Accepts a single path component only, so that the new item lands directly in the shown
// directory: "a.b" passes, while "a/b", ".." and an empty name do not.
bool NavController::isPlainName(const QString &name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

bool NavController::createItem(int tag, const QString &name) {
    if (!isPlainName(name)) {
        appLog(QStringLiteral("create: not a plain name"));
        return false;
    }
    const QString path = getPathForFileName(name);
    if (QFileInfo::exists(path)) {
        appLog(QStringLiteral("create: %1 exists").arg(name));
        return false;
    }
    bool made = false;
    if (tag == 101) {
        made = QDir(dir_).mkdir(name);
    } else if (tag == 102) {
        QFile file(path);
        // NewOnly makes the open fail if the file has appeared since the test above, so existing
        // content is not truncated. The empty file is closed when the QFile goes out of scope.
        made = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    if (made)
        refresh();
    return made;
}
