/*
 * Writes text pairs and whole dictionaries into a parameter dictionary; an entry of the same name
 * is replaced, so with several calls on one dictionary the last one decides.
 */
#include "ParamList.h"

int ParamList::fill(fnd::Value &dict, std::initializer_list<Pair> pairs) {
    int n = 0;
    for (const auto &p : pairs) {
        if (p.second.isNull())
            break;
        dict.set(p.first, p.second);
        ++n;
    }
    return n;
}

void ParamList::fillSkipping(fnd::Value &dict, std::initializer_list<Pair> pairs) {
    for (const auto &p : pairs)
        if (!p.second.isNull())
            dict.set(p.first, p.second);
}

void ParamList::merge(fnd::Value &to, const fnd::Value &from) {
    for (const auto &e : from.entries())
        to.set(e.first, e.second);
}
