/*
 * Turns off the selection style, so touching a post row draws no highlight.
 */
#include "WeiboBaseCell.h"

#include "WeiboCellDelegate.h"

WeiboBaseCell::WeiboBaseCell(const QString &reuseIdentifier) : ui::TableViewCell(StyleDefault, reuseIdentifier) {
    setSelectionStyle(SelectionStyleNone);
}

WeiboBaseCell::~WeiboBaseCell() = default;
