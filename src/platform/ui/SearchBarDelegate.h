#pragma once
// What a search bar tells its delegate. Every call is optional.

#include <QString>

namespace ui {

class SearchBar;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar *) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar *) {}
    virtual void searchBarTextDidEndEditing(SearchBar *) {}
    virtual void textDidChange(SearchBar *, const QString &) {}
    // Asked before every typed, pasted or deleted piece of text (`location`/`length` in UTF-16
    // units of the current text); false refuses the change.
    virtual bool shouldChangeTextInRange(SearchBar *, int /*location*/, int /*length*/, const QString &) { return true; }
    virtual void searchBarSearchButtonClicked(SearchBar *) {}
    virtual void searchBarCancelButtonClicked(SearchBar *) {}
};

}  // namespace ui
