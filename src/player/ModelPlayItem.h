#pragma once
// A model of the app (an accompaniment Song, a post WeiBo) as a play item: every answer is the
// model's own. Made through PlayItems, where the models are complete types.

#include "PlayItemDelegate.h"

#include <memory>

template <class Model>
class ModelPlayItem : public PlayItemDelegate {
public:
    ModelPlayItem(std::shared_ptr<Model> model, QString className) : model_(std::move(model)), className_(std::move(className)) {}

    QUrl pictureURL() override { return model_->pictureURL(); }
    QString singerName() override { return model_->singerName(); }
    QString singerName2() override { return model_->singerName2(); }
    QString songName() override { return model_->songName(); }
    QUrl songURL() override { return model_->songURL(); }
    QUrl lycURL() override { return model_->lycURL(); }
    bool isValid() override { return model_->isValid(); }
    QString playUid() override { return model_->playUid(); }
    QString titleContent() override { return model_->titleContent(); }
    QString extension() override { return model_->extension(); }
    int filePathType() override { return model_->filePathType(); }
    bool verify(const QString &path) override { return model_->verify(path); }
    QString className() const override { return className_; }
    fnd::Value toDict() override { return model_->toDict(); }

    void getVerifyCode(VerifyBlock block) override {
        // The block hears about this item, and only while the model lives.
        std::weak_ptr<Model> guard = model_;
        model_->getVerifyCode([this, guard, block = std::move(block)](Model *, bool failed) {
            if (block && !guard.expired()) block(this, failed);
        });
    }

    const std::shared_ptr<Model> &model() const { return model_; }

private:
    std::shared_ptr<Model> model_;
    QString className_;
};
