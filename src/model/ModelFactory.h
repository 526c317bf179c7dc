#pragma once
// Models made by reply steps (posts of a timeline, users of a like list, the post of a finished
// upload) are created on the parse queue but used by screens on the main thread. make() gives
// them to the main thread and hands them out shared; the last owner may let go on any thread,
// and an object that does not live on the releasing thread is deleted by its own thread.

#include "Value.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <memory>
#include <vector>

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

    // One new model per dictionary of `array` (other elements are skipped), each filled by
    // `fill(model, element)`, in order.
    template <class T, class Fill>
    static std::vector<std::shared_ptr<T>> makeEach(const fnd::Value &array, Fill fill) {
        std::vector<std::shared_ptr<T>> out;
        for (const fnd::Value &e : array.items()) {
            if (!e.isDictionary())
                continue;
            auto model = make<T>();
            fill(*model, e);
            out.push_back(std::move(model));
        }
        return out;
    }
    // Models from their cache forms.
    template <class T>
    static std::vector<std::shared_ptr<T>> fromDicts(const fnd::Value &array) {
        return makeEach<T>(array, [](T &model, const fnd::Value &e) { model.fromDict(e); });
    }
    // The cache forms of a list of models.
    template <class T>
    static fnd::Value toDicts(const std::vector<std::shared_ptr<T>> &list) {
        fnd::Value out = fnd::Value::array();
        for (const auto &model : list)
            if (model)
                out.append(model->toDict());
        return out;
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
