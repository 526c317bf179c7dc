/*
 * Lists private messages as conversations, one row per message in rows_, with the other party's
 * name above the text. The table is its own data source and hands each tap to its owner.
 */
#include "NewsConversationList.h"

#include "KTableDelegate.h"
#include "Label.h"
#include "TableViewCell.h"

NewsConversationList::NewsConversationList(const QRectF &frame) : TableViewPyx(frame, Plain) {
    setDataSource(this);
}

// The other side of the conversation: the receiver of a message the user sent, otherwise its
// sender.
QString NewsConversationList::partyOf(const PrivateMessage &m) { return m.isFromMe() ? m.toUid : m.fromUid; }

QString NewsConversationList::partyNameOf(const PrivateMessage &m) {
    return m.isFromMe() ? m.toNickname : m.fromNickname;
}

ui::TableViewCell *NewsConversationList::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    auto *cell = dequeueReusableCellWithIdentifier(QStringLiteral("NewsConversation"));
    if (!cell)
        cell = new ui::TableViewCell(ui::TableViewCell::StyleSubtitle, QStringLiteral("NewsConversation"));
    if (path.row >= 0 && path.row < int(rows_.size())) {
        const PrivateMessage &m = rows_[size_t(path.row)];
        const QString name = partyNameOf(m);
        // A party without a nickname is shown by its id.
        cell->textLabel()->setText(name.isEmpty() ? partyOf(m) : name);
        // At most the first 200 characters go into the label.
        cell->detailTextLabel()->setText(m.message.left(200));
    }
    return cell;
}

void NewsConversationList::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    deselectRowAtIndexPath(path, true);
    // A tap reaches the owner through onDeleteRows with this one path; no row is removed here.
    if (KTableDelegate *owner = tableOwner())
        owner->onDeleteRows(this, {path});
}

