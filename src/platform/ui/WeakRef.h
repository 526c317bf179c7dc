#pragma once
// ui::WeakRef<T>: a delegate or data source pointer that is not owned. Interfaces like
// TableViewDelegate are plain C++ classes; when the object behind one is also a QObject, the
// reference notices its destruction and reads as null from then on, so a gone delegate is never
// called. A plain (non-QObject) object is trusted to outlive its use, as before.

#include <QList>
#include <QObject>
#include <QPointer>

namespace ui {

template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T *p) { reset(p); }   // NOLINT: assigning a raw pointer is the point
    WeakRef &operator=(T *p) {
        reset(p);
        return *this;
    }

    void reset(T *p = nullptr) {
        ptr_ = p;
        object_ = dynamic_cast<QObject *>(p);
        tracked_ = !object_.isNull();
    }
    // Keeps `p` without watching its lifetime (an object that is its own delegate and is
    // therefore never asked after it is gone).
    void resetUntracked(T *p) {
        ptr_ = p;
        object_ = nullptr;
        tracked_ = false;
    }

    T *get() const { return tracked_ && object_.isNull() ? nullptr : ptr_; }
    operator T *() const { return get(); }
    T *operator->() const { return get(); }
    // The QObject behind the reference, when there is one (null once destroyed).
    QObject *object() const { return object_.data(); }

private:
    T *ptr_ = nullptr;
    QPointer<QObject> object_;
    bool tracked_ = false;
};

// The objects of a list of guarded pointers that are still alive, in order.
template <class T>
QList<T *> liveObjects(const QList<QPointer<T>> &list) {
    QList<T *> out;
    for (const QPointer<T> &p : list)
        if (p)
            out << p.data();
    return out;
}

}  // namespace ui
