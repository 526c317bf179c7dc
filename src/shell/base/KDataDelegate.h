#pragma once
// KDataDelegate: the listener a picking screen (the friend picker) answers with what was picked.
// A screen that picks for another one is a KDataSource: the opener hands itself over with
// setDataDelegate, and the picker keeps it weakly.

class QObject;

class KDataDelegate {
public:
    virtual ~KDataDelegate() = default;
    // `data` is the picked object (an Account for the friend picker); the listener checks its
    // class and ignores anything else.
    virtual void onDataReceived(QObject *data) = 0;
};

class KDataSource {
public:
    virtual ~KDataSource() = default;
    virtual void setDataDelegate(KDataDelegate *delegate) = 0;
};
