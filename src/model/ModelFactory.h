#pragma once
// Models made by reply steps (posts of a timeline, users of a like list, the post of a finished
// upload) are created on the parse queue but used by screens on the main thread. make() gives
// them to the main thread and hands them out shared; the last owner may let go on any thread,
// and an object that does not live on the releasing thread is deleted by its own thread.

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <memory>

class ModelFactory {
public:
    ModelFactory() = delete;

    template <class T>
    static std::shared_ptr<T> make() {
        T *object = new T();
        QCoreApplication *app = QCoreApplication::instance();
        if (app && object->thread() != app->thread())
            object->moveToThread(app->thread());
        return std::shared_ptr<T>(object, &release);
    }

    static void release(QObject *object) {
        if (!object)
            return;
        if (object->thread() == QThread::currentThread())
            delete object;
        else
            object->deleteLater();
    }
};
