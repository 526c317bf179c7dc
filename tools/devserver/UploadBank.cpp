#include "UploadBank.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

namespace sv::dev {

struct UploadBank::Impl {
    QString folder;
    std::mutex mutex;
    int blockSize = 65536;
    int delayMs = 0;
    int accepted = 0;
    QList<int> indexes;
    QStringList assembled;
    int nextFcid = 9000;

    QString uploadDir(const DevServer::Request &r, bool fromForm) const {
        auto value = [&](const char *key) {
            const QString k = QLatin1String(key);
            return fromForm && !r.formValue(k).isNull() ? r.formValue(k) : r.queryValue(k);
        };
        const QString id = value("uid") + u'|' + value("bzid") + u'|' + value("fcid") + u'|' + value("time");
        // The folder name is a digest: nothing the client sends becomes part of a path.
        return folder + u'/' +
               QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Md5).toHex());
    }

    static QByteArray json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

    static DevServer::Reply error(int code, const QString &msg) {
        DevServer::Reply reply;
        reply.body = json({{"error", "upload"}, {"code", code}, {"errmsg", msg}});
        return reply;
    }

    // "1" for each stored block of an upload of `blocks` blocks.
    static QString bank(const QString &dir, qint64 blocks) {
        QString out;
        for (qint64 i = 0; i < blocks; ++i)
            out += QFileInfo::exists(dir + QStringLiteral("/block%1").arg(i)) ? u'1' : u'0';
        return out;
    }

    static qint64 storedBlocks(const QString &dir) {
        QFile f(dir + QStringLiteral("/blocks"));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        return f.readAll().trimmed().toLongLong();
    }
};

UploadBank::UploadBank(const QString &folder) : d(std::make_shared<Impl>()) {
    d->folder = folder;
    QDir().mkpath(folder);
}

UploadBank::~UploadBank() = default;

void UploadBank::setBlockSize(int bytes) {
    std::lock_guard lock(d->mutex);
    d->blockSize = bytes;
}

void UploadBank::setBlockDelayMs(int ms) {
    std::lock_guard lock(d->mutex);
    d->delayMs = ms;
}

QString UploadBank::folder() const { return d->folder; }

QStringList UploadBank::assembledFiles() const {
    std::lock_guard lock(d->mutex);
    return d->assembled;
}

int UploadBank::blocksAccepted() const {
    std::lock_guard lock(d->mutex);
    return d->accepted;
}

QList<int> UploadBank::acceptedIndexes() const {
    std::lock_guard lock(d->mutex);
    return d->indexes;
}

void UploadBank::install(DevServer &server, const QString &mapPath, const QString &blockPath) {
    std::shared_ptr<Impl> impl = d;
    server.setRoute(QStringLiteral("*"), mapPath, [impl](const DevServer::Request &r) {
        std::lock_guard lock(impl->mutex);
        const QString dir = impl->uploadDir(r, false);
        const qint64 blocks = Impl::storedBlocks(dir);
        QJsonObject result;
        result["bank"] = blocks > 0 ? Impl::bank(dir, blocks) : QString();
        if (impl->blockSize > 0)
            result["block_size"] = QString::number(impl->blockSize);
        result["thread_count"] = "1";
        result["timeout"] = "0";
        result["retry_count"] = "3";
        DevServer::Reply reply;
        reply.body = Impl::json({{"result", result}});
        return reply;
    });
    server.setRoute(QStringLiteral("POST"), blockPath, [impl](const DevServer::Request &r) {
        std::lock_guard lock(impl->mutex);
        bool ok1 = false, ok2 = false, ok3 = false, ok4 = false;
        const qint64 blocks = r.formValue("blocks").toLongLong(&ok1);
        const qint64 size = r.formValue("song_size").toLongLong(&ok2);
        const qint64 index = r.formValue("block").toLongLong(&ok3);
        const qint64 blockSize = r.formValue("block_size").toLongLong(&ok4);
        const DevServer::FilePart *part = r.file(QStringLiteral("upfile"));
        DevServer::Reply bad = Impl::error(115, QStringLiteral("参数错误"));
        bad.delayMs = impl->delayMs;
        if (!ok1 || !ok2 || !ok3 || !ok4 || blocks < 1 || blockSize < 1 || index < 0 || index >= blocks ||
            (blocks - 1) * blockSize >= size || blocks * blockSize < size)
            return bad;
        if (!part)
            return Impl::error(116, QStringLiteral("缺少上传文件"));
        const qint64 want = std::min(blockSize, size - index * blockSize);
        const QByteArray bytes = part->readBytes();
        if (bytes.size() != want)
            return bad;
        const QString dir = impl->uploadDir(r, true);
        QDir().mkpath(dir);
        const qint64 known = Impl::storedBlocks(dir);
        if (known > 0 && known != blocks)
            return bad;
        if (known <= 0) {
            QFile f(dir + QStringLiteral("/blocks"));
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(QByteArray::number(blocks));
        }
        QFile block(dir + QStringLiteral("/block%1").arg(index));
        if (!block.open(QIODevice::WriteOnly | QIODevice::Truncate) || block.write(bytes) != bytes.size())
            return Impl::error(200, QStringLiteral("数据库操作错误"));
        block.close();
        ++impl->accepted;
        impl->indexes << int(index);

        const QString bank = Impl::bank(dir, blocks);
        DevServer::Reply reply;
        reply.delayMs = impl->delayMs;
        if (bank.contains(u'0')) {
            reply.body = Impl::json({{"result", QJsonObject{{"bank", bank}}}});
            return reply;
        }
        // Every block is in: join them into the work and answer the new post.
        const QString target = dir + QStringLiteral("/assembled");
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return Impl::error(200, QStringLiteral("数据库操作错误"));
        for (qint64 i = 0; i < blocks; ++i) {
            QFile in(dir + QStringLiteral("/block%1").arg(i));
            if (!in.open(QIODevice::ReadOnly))
                return Impl::error(200, QStringLiteral("数据库操作错误"));
            out.write(in.readAll());
        }
        out.close();
        if (!impl->assembled.contains(target))
            impl->assembled << target;
        const QString fcid = QString::number(impl->nextFcid++);
        const QString content = QStringLiteral("name=%1&bzid=%2&fcid=%3&real=%4")
                                    .arg(r.formValue("bzid"), r.formValue("bzid"), fcid, r.formValue("content"));
        QJsonObject post{{"tid", QString::number(impl->nextFcid + 100000)},
                         {"uid", r.formValue("uid")},
                         {"type", "first"},
                         {"totid", "0"},
                         {"content", content},
                         {"bank", bank}};
        reply.body = Impl::json({{"result", post}});
        return reply;
    });
}

}  // namespace sv::dev
