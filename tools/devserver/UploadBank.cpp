#include "UploadBank.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <QHash>

#include <mutex>

namespace sv::dev {

namespace {

// What is stored of one upload, kept as its blocks arrive so that a block costs the same however
// many its upload has. Read from the folder once when an upload is first asked for after a start.
struct Upload {
    std::mutex mutex;          // its blocks are written and joined under it, not under the bank's
    bool loaded = false;
    qint64 blocks = 0;         // 0 while nothing is stored
    QByteArray bank;           // '1' for each stored block
    qint64 stored = 0;
    bool assembled = false;

    void load(const QString &dir, qint64 known) {
        loaded = true;
        if (known <= 0 || known > UploadBank::kMaxBlocks)
            return;
        blocks = known;
        assembled = QFileInfo::exists(dir + QStringLiteral("/assembled"));
        bank = QByteArray(qsizetype(blocks), assembled ? '1' : '0');
        stored = assembled ? blocks : 0;
        for (qint64 i = 0; !assembled && i < blocks; ++i)
            if (QFileInfo::exists(dir + QStringLiteral("/block%1").arg(i))) {
                bank[qsizetype(i)] = '1';
                ++stored;
            }
    }
};

}  // namespace

struct UploadBank::Impl {
    QString folder;
    std::mutex mutex;   // the uploads in progress, the figures and settings; held briefly
    QHash<QString, std::shared_ptr<Upload>> uploads;
    int blockSize = 65536;
    int delayMs = 0;
    int accepted = 0;
    QList<int> indexes;
    QStringList assembled;
    int nextFcid = 9000;
    PostMaker postMaker;
    OwnerOf ownerOf;

    DevServer::Reply map(const DevServer::Request &r);
    DevServer::Reply block(const DevServer::Request &r);

    QString uploadKey(const DevServer::Request &r, bool fromForm) const {
        auto value = [&](const char *key) {
            const QString k = QLatin1String(key);
            return fromForm && !r.formValue(k).isNull() ? r.formValue(k) : r.queryValue(k);
        };
        const QString owner = ownerOf ? ownerOf(r) : value("uid");
        const QString id = owner + u'|' + value("bzid") + u'|' + value("fcid") + u'|' + value("time");
        // A digest: nothing the client sends becomes part of a path.
        return QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Md5).toHex());
    }
    QString uploadDir(const DevServer::Request &r, bool fromForm) const {
        return folder + u'/' + uploadKey(r, fromForm);
    }

    static QByteArray json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

    static DevServer::Reply error(int code, const QString &msg) {
        DevServer::Reply reply;
        reply.body = json({{"error", "upload"}, {"code", code}, {"errmsg", msg}});
        return reply;
    }

    // The upload under `key`, locked and read from its folder when new here. One nothing was
    // stored for is not kept unless `make`: a look at the progress of any key costs nothing.
    std::shared_ptr<Upload> find(const QString &key, bool make, std::unique_lock<std::mutex> *held) {
        std::shared_ptr<Upload> found;
        {
            std::lock_guard lock(mutex);
            found = uploads.value(key);
        }
        const QString dir = folder + u'/' + key;
        if (!found) {
            const qint64 known = storedBlocks(dir);
            if (known <= 0 && !make)
                return nullptr;
            std::lock_guard lock(mutex);
            std::shared_ptr<Upload> &slot = uploads[key];
            if (!slot)
                slot = std::make_shared<Upload>();
            found = slot;
        }
        *held = std::unique_lock(found->mutex);
        if (!found->loaded)
            found->load(dir, storedBlocks(dir));
        // A finished upload answers from its joined file: nothing of it need stay here.
        if (found->assembled) {
            std::lock_guard lock(mutex);
            if (uploads.value(key) == found)
                uploads.remove(key);
        }
        return found;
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

void UploadBank::setPostMaker(PostMaker maker) {
    std::lock_guard lock(d->mutex);
    d->postMaker = std::move(maker);
}

void UploadBank::setOwnerOf(OwnerOf ownerOf) {
    std::lock_guard lock(d->mutex);
    d->ownerOf = std::move(ownerOf);
}

DevServer::Reply UploadBank::answerMap(const DevServer::Request &request) {
    return d->map(request);
}

DevServer::Reply UploadBank::answerBlock(const DevServer::Request &request) {
    return d->block(request);
}

void UploadBank::install(DevServer &server, const QString &mapPath, const QString &blockPath) {
    std::shared_ptr<Impl> impl = d;
    server.setRoute(QStringLiteral("*"), mapPath, [impl](const DevServer::Request &r) { return impl->map(r); });
    server.setRoute(QStringLiteral("POST"), blockPath, [impl](const DevServer::Request &r) { return impl->block(r); });
}

DevServer::Reply UploadBank::Impl::map(const DevServer::Request &r) {
    // The lock is made after the pointer, so it lets go before the upload can go with it.
    std::shared_ptr<Upload> upload;
    std::unique_lock<std::mutex> held;
    upload = find(uploadKey(r, false), false, &held);
    QJsonObject result;
    result["bank"] = upload && upload->blocks > 0 ? QString::fromLatin1(upload->bank) : QString();
    held = {};
    std::lock_guard lock(mutex);
    if (blockSize > 0)
        result["block_size"] = QString::number(blockSize);
    result["thread_count"] = "1";
    result["timeout"] = "0";
    result["retry_count"] = "3";
    DevServer::Reply reply;
    reply.body = json({{"result", result}});
    return reply;
}

DevServer::Reply UploadBank::Impl::block(const DevServer::Request &r) {
    int delay = 0;
    {
        std::lock_guard lock(mutex);
        delay = delayMs;
    }
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = false;
    const qint64 blocks = r.formValue("blocks").toLongLong(&ok1);
    const qint64 size = r.formValue("song_size").toLongLong(&ok2);
    const qint64 index = r.formValue("block").toLongLong(&ok3);
    const qint64 blockLength = r.formValue("block_size").toLongLong(&ok4);
    const DevServer::FilePart *part = r.file(QStringLiteral("upfile"));
    DevServer::Reply bad = error(115, QStringLiteral("参数错误"));
    bad.delayMs = delay;
    // The count is checked before anything is made of it: each block costs a file and a
    // character of every bank, so a huge count of tiny blocks is refused at once.
    if (!ok1 || !ok2 || !ok3 || !ok4 || blocks < 1 || blocks > kMaxBlocks || blockLength < 1 || size > kMaxWorkBytes ||
        index < 0 || index >= blocks || (blocks - 1) * blockLength >= size || blocks * blockLength < size)
        return bad;
    if (!part)
        return error(116, QStringLiteral("缺少上传文件"));
    const qint64 want = std::min(blockLength, size - index * blockLength);
    const QByteArray bytes = part->readBytes();
    if (bytes.size() != want)
        return bad;
    const QString key = uploadKey(r, true);
    const QString dir = folder + u'/' + key;
    // The lock is made after the pointer, so it lets go before a finished upload, no longer
    // kept here, goes with it.
    std::shared_ptr<Upload> upload;
    std::unique_lock<std::mutex> held;
    upload = find(key, true, &held);
    if (upload->blocks > 0 && upload->blocks != blocks)
        return bad;
    if (upload->blocks == 0) {
        QDir().mkpath(dir);
        QFile f(dir + QStringLiteral("/blocks"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(QByteArray::number(blocks)) <= 0)
            return error(200, QStringLiteral("数据库操作错误"));
        upload->blocks = blocks;
        upload->bank = QByteArray(qsizetype(blocks), '0');
    }
    const QString target = dir + QStringLiteral("/assembled");
    if (!upload->assembled) {
        QFile blockFile(dir + QStringLiteral("/block%1").arg(index));
        if (!blockFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || blockFile.write(bytes) != bytes.size())
            return error(200, QStringLiteral("数据库操作错误"));
        if (upload->bank[qsizetype(index)] != '1') {
            upload->bank[qsizetype(index)] = '1';
            ++upload->stored;
        }
    }
    {
        std::lock_guard lock(mutex);
        ++accepted;
        indexes << int(index);
    }

    const QString stored = QString::fromLatin1(upload->bank);
    DevServer::Reply reply;
    reply.delayMs = delay;
    if (upload->stored < blocks) {
        reply.body = json({{"result", QJsonObject{{"bank", stored}}}});
        return reply;
    }
    if (!upload->assembled) {
        // Every block is in: join them into the work, then drop the blocks.
        QFile out(target + QStringLiteral(".part"));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return error(200, QStringLiteral("数据库操作错误"));
        for (qint64 i = 0; i < blocks; ++i) {
            QFile in(dir + QStringLiteral("/block%1").arg(i));
            if (!in.open(QIODevice::ReadOnly) || out.write(in.readAll()) != in.size())
                return error(200, QStringLiteral("数据库操作错误"));
        }
        out.close();
        if (!QFile::rename(target + QStringLiteral(".part"), target))
            return error(200, QStringLiteral("数据库操作错误"));
        for (qint64 i = 0; i < blocks; ++i)
            QFile::remove(dir + QStringLiteral("/block%1").arg(i));
        upload->assembled = true;
    }
    PostMaker maker;
    {
        std::lock_guard lock(mutex);
        if (uploads.value(key) == upload)
            uploads.remove(key);
        if (!assembled.contains(target))
            assembled << target;
        maker = postMaker;
    }
    QJsonObject post;
    if (maker) {
        post = maker(r, target, key);
        if (post.isEmpty())
            return error(200, QStringLiteral("数据库操作错误"));
    } else {
        std::lock_guard lock(mutex);
        const QString fcid = QString::number(nextFcid++);
        const QString content = QStringLiteral("name=%1&bzid=%2&fcid=%3&real=%4")
                                    .arg(r.formValue("bzid"), r.formValue("bzid"), fcid, r.formValue("content"));
        post = QJsonObject{{"tid", QString::number(nextFcid + 100000)},
                           {"uid", r.formValue("uid")},
                           {"type", "first"},
                           {"totid", "0"},
                           {"content", content}};
    }
    post["bank"] = stored;
    reply.body = json({{"result", post}});
    return reply;
}

}  // namespace sv::dev
