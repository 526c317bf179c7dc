#pragma once
// NavController: the hidden support tool that lists the app's folders and files. The root
// browser (the home folder) shows only Documents and Library; names starting with "." never
// show. Entries can be opened (folders), deleted, and mailed to the support address: one file,
// or the list of the folder's files. Preference files, which may hold secrets, are never attached.
// The bottom bar creates an empty folder or file under a name typed in a dialog; the name is one
// plain entry of this folder (no separators, no "." or "..").

#include "AlertViewDelegate.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "Value.h"
#include "View.h"
#include "ViewController.h"

#include <QString>

#include <functional>

namespace ui {
class AlertView;
class TabBar;
class TableView;
}  // namespace ui

class NavController : public ui::ViewController,
                      public ui::TableViewDataSource,
                      public ui::TableViewDelegate,
                      public ui::AlertViewDelegate {
    Q_OBJECT
public:
    struct Mail {
        QString recipient, subject, body, attachmentPath, attachmentName, mimeType;
    };
    // A mail composer, when the system has one: it shows the message and answers how it ended
    // (0 cancelled, 1 saved, 2 sent, 3 failed). Without it the message goes out as a mailto link.
    static std::function<int(const Mail &)> mailComposer;
    // The composer's end: logs the result and removes the temporary "filePaths" file.
    static void mailComposeDidFinish(int result);
    // The support address (configuration: the Info value "SupportEmail").
    static QString supportAddress();

    NavController(const QString &workingDir, bool isRoot, QObject *parent = nullptr);

    void setWorkingDirectory(const QString &dir);
    QString workingDirectory() const { return dir_; }
    bool isRoot() const { return isRoot_; }
    QString getPathForFileName(const QString &name) const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void refresh();
    void toggleEditMode();
    bool isEditingList() const { return editing_; }
    void reload();
    void didFinishPlayback();

    // The entry of one item: {"title", "explainText", "IconFile", "fileType"}.
    static fnd::Value classify(const QString &name, bool isFolder);
    const fnd::Value &menuList() const { return menuList_; }
    int kindCount(int fileType) const;

    // Deletes the entry at the row (after the question). The home folder's own top-level folders
    // (Documents, Library, tmp) are never deleted: false for them.
    bool deleteRow(int row);
    // The swipe's delete asks first (alert tag 103); a yes deletes the entry it was asked for.
    void askToDelete(const fnd::Value &entry);
    static bool isProtectedPath(const QString &path);
    // Mails the list of the folder's files (the "filePaths" property list in Documents).
    void sendFileList();
    // Mails one file, or only a text when the path is empty. False when nothing could be handed
    // to a composer or a mail link.
    bool sentEmail(const QString &filePath, const QString &title, const QString &body);
    static bool isSecretFile(const QString &path);

    int numberOfSectionsInTableView(ui::TableView *tableView) override;
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    bool canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return true; }
    void commitEditingStyle(ui::TableView *tableView, ui::TableViewCellEditingStyle style, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

    // The two bars: listModeTabbar item 0 mails the file list; optionBalk items 0 and 1 ask for
    // the name of a new folder (alert tag 101) or file (tag 102); tag 103 confirms a delete.
    void tabBarDidSelectItem(ui::TabBar *tabBar, int index);
    void setSelectedTab(int index);
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;
    // Creates an empty folder (101) or file (102) in the working folder and lists it again.
    // False for a name that is not one plain entry, or one that exists already.
    bool createItem(int tag, const QString &name);
    static bool isPlainName(const QString &name);

    ui::TabBar *listModeTabbar() const { return listModeTabbar_; }
    ui::TabBar *optionBalk() const { return optionBalk_; }
    ui::TableView *listTableView() const { return list_; }
    ui::TableView *kindTableView() const { return kinds_; }

private:
    fnd::Value entriesOfKind(int kind) const;
    void setEditButton(const QString &title, int style);
    QString dir_;
    bool isRoot_ = false;
    bool editing_ = false;
    fnd::Value menuList_ = fnd::Value::array();
    fnd::Value pendingDelete_;   // the entry the delete question is about
    int counts_[6] = {0, 0, 0, 0, 0, 0};
    ui::TableView *list_ = nullptr;
    ui::TableView *kinds_ = nullptr;
    ui::TabBar *listModeTabbar_ = nullptr;
    ui::TabBar *optionBalk_ = nullptr;
};
