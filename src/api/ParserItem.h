#pragma once
// One row of the parser table: the four steps the server API object runs for a model class.
// - build (sel): fills the request (or, for a list key, the list of requests) from the model;
// - reply (selRet): reads a decoded reply into the model;
// - chain (selNext): for a chained key, reads the reply and names the next key (empty: end);
// - validate (selValid): whether the build step serves a key.
// A missing step is skipped. The flags say whether the row's build step copies the authentication
// fields into its form (auth), whether its reply step accepts an already decoded dictionary
// (dict), and whether a reply carrying "error" fails the request (error).

#include "KURL.h"
#include "Value.h"

#include <QString>

#include <functional>

class BaseAPI;
class RequestObj;

// The argument list every step receives.
struct ParseArgs {
    QString key;                     // the API key
    RequestObj *model = nullptr;     // the model being built or filled
    BaseAPI *api = nullptr;          // the server API object running the step
    // Build step: the request to fill, or the list to fill on the list path.
    KURL *request = nullptr;
    KURLList *list = nullptr;
    fnd::Value addition;             // present only when hasAddition
    bool hasAddition = false;
    // Reply and chain steps: the reply text (three-element form) and the decoded reply with nulls
    // removed (a dictionary, else Null). In the four-element form (dictForm) `dict` is the
    // dictionary handed over and `text` is empty.
    QString text;
    fnd::Value dict;
    bool dictForm = false;
};

struct ParserItem {
    using Step = std::function<void(ParseArgs &)>;
    using NextStep = std::function<QString(ParseArgs &)>;
    using ValidStep = std::function<bool(const QString &key)>;

    QString className;
    QString stem;
    bool auth = false;
    bool dict = false;
    bool error = false;

    Step sel;
    Step selRet;
    NextStep selNext;
    ValidStep selValid;

    static ParserItem parserWithSel(Step sel, Step selRet, NextStep selNext = {}, ValidStep selValid = {});
};
