#pragma once
// Fixed parameter lists of the build steps: the pairs go in, in order, until the first value
// that is none (a null text); that pair and every later one are left out, as the server expects.
// A value that is set but empty is sent.

#include "Value.h"

#include <QString>

#include <initializer_list>
#include <utility>

class ParamList {
public:
    ParamList() = delete;

    using Pair = std::pair<QString, QString>;
    // Returns the number of pairs written.
    static int fill(fnd::Value &dict, std::initializer_list<Pair> pairs);
    // Each pair with a value that is set; none skips only that pair.
    static void fillSkipping(fnd::Value &dict, std::initializer_list<Pair> pairs);
    // Copies every entry of `from` into `to` (a later entry of the same name replaces).
    static void merge(fnd::Value &to, const fnd::Value &from);
};
