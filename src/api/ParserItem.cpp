/*
 * Bundles four parsing callables into one item, moving each in to avoid a copy.
 */
#include "ParserItem.h"

ParserItem ParserItem::parserWithSel(Step sel, Step selRet, NextStep selNext, ValidStep selValid) {
    ParserItem item;
    item.sel = std::move(sel);
    item.selRet = std::move(selRet);
    item.selNext = std::move(selNext);
    item.selValid = std::move(selValid);
    return item;
}
