/*
 * Binds a table row to its holder of views and turns selection highlighting off.
 */
#include "KWeiboCell.h"

#include "WeiBoHolder3.h"

KWeiboCell::KWeiboCell(std::unique_ptr<WeiBoHolder3> holder)
    : ui::TableViewCell(StyleDefault, QString::fromLatin1(kReuseIdentifier)), holder_(std::move(holder)) {
    setSelectionStyle(SelectionStyleNone);
}

// Defined here because unique_ptr needs the complete WeiBoHolder3 type to delete it.
KWeiboCell::~KWeiboCell() = default;
