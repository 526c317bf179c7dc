#pragma once
// A server-described list of items, and the base of the paged lists (channels, people, rooms...).
// Selecting an item turns the list into a request for that item's address.

#include "CacheCoding.h"
#include "RadioItem.h"
#include "RequestObj.h"

#include <QStringList>

#include <vector>

struct ParseArgs;

class RadioRequestObj : public RequestObj, public CacheCoding {
    Q_OBJECT
public:
    explicit RadioRequestObj(QObject *parent = nullptr);

    QString title;
    int itemCount = 0;
    int rows = 0;
    int columns = 0;
    int selected = 0;
    std::vector<RadioItem> items;
    int dataType = 0;
    int accessType = 0;
    int viewType = 0;
    QStringList appendParams;

    void setTitle(const QString &t) { title = t; }
    void setDataType(int t) { dataType = t; }
    void setAccessType(int t) { accessType = t; }
    void setViewType(int t) { viewType = t; }

    // Data types 1 to 15 and 101 to 107.
    bool isSupport() const override;

    // Sends the next request to the item's address and takes its codes.
    virtual void selectItem(int index);
    static bool isEqualItem(const RadioItem &a, const RadioItem &b);

    QString uid() const override { return QStringLiteral("0"); }
    fnd::Value toDict() const override;
    void fromDict(const fnd::Value &dict) override;

    // The list reply on a decoded dictionary: "title"; unless "is_self" the counts and the
    // supported items. Other rows use it for their list headers.
    void fillListReply(const fnd::Value &d);

private:
    static void installRow();
};
