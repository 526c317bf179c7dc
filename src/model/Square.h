#pragma once
// The older list of square items, through the list base's requests and replies.

#include "RadioRequestObj.h"

class Square : public RadioRequestObj {
    Q_OBJECT
public:
    explicit Square(QObject *parent = nullptr) : RadioRequestObj(parent) {}
    // Empties the items and asks "content.category.toplist".
    void refresh();
    void refreshByStaticURL();
};
