#pragma once
// The server side of the resumable block upload, with real state: the map request
// ("content.upload.upload_request2") answers which blocks of an upload are stored ("bank", one
// character per block, "1" stored) and the block size; each block ("content.upload.upload2",
// file part "upfile") is checked and kept on disk under the bank folder. When every block is in,
// the blocks are joined into the assembled file and the reply is the new post (a "result" object
// whose "content" names the recording id "fcid"); until then the reply is the bank.
//
// An upload is known by its owner, accompaniment, recording id and file time ("bzid", "fcid",
// "time"; the owner is the asking account where setOwnerOf tells it, the form's "uid" only on a
// bank that keeps no accounts), so another account that knows the song and the time neither
// reads its progress nor finishes it. A client that comes back after an interruption (even to a new server over
// the same folder) gets the bank of what already arrived. A finished upload keeps its joined
// file and answers a full bank; sending its last block again answers the same post again.
//
// What an upload in progress stores is kept in memory as its blocks arrive (read from the folder
// once after a start), so a block or a look at the progress costs the same however many blocks
// the upload has, and one upload's blocks are written and joined under its own lock, not the
// bank's.

#include "DevServer.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace sv::dev {

class UploadBank {
public:
    // An upload of more blocks, or of a bigger file, is refused (115): a work of 1 GB in the
    // app's 64 KB blocks is 16384 of them.
    static constexpr qint64 kMaxBlocks = 16384;
    static constexpr qint64 kMaxWorkBytes = 2ll * 1024 * 1024 * 1024;

    explicit UploadBank(const QString &folder);
    ~UploadBank();
    UploadBank(const UploadBank &) = delete;
    UploadBank &operator=(const UploadBank &) = delete;

    // Makes the post that a finished upload answers, from the last block's request, the joined
    // file and a key naming the upload (the same for every retry of it). Without one the reply
    // is a made-up post with a new recording id. An empty object fails the block (code 200).
    using PostMaker = std::function<QJsonObject(const DevServer::Request &request, const QString &file,
                                                const QString &uploadKey)>;
    void setPostMaker(PostMaker maker);
    // Who owns an upload request: the account the server knows the request by. Without one the
    // form's "uid" names the owner.
    using OwnerOf = std::function<QString(const DevServer::Request &request)>;
    void setOwnerOf(OwnerOf ownerOf);

    // The replies of the two keys, for a server that routes them itself.
    DevServer::Reply answerMap(const DevServer::Request &request);
    DevServer::Reply answerBlock(const DevServer::Request &request);

    // Answers the two keys on `server` (the paths the URL table gives them).
    void install(DevServer &server, const QString &mapPath = QStringLiteral("/api/content/upload/upload_request2"),
                 const QString &blockPath = QStringLiteral("/api/content/upload/upload2"));

    // The block size the map request announces (65536 by default; 0 announces none).
    void setBlockSize(int bytes);
    // Every block reply is held back this long (tests that interrupt an upload half-way).
    void setBlockDelayMs(int ms);

    QString folder() const;
    // The joined files of the finished uploads, oldest first.
    QStringList assembledFiles() const;
    // Blocks accepted so far (over every upload), and indexes of the accepted blocks in order.
    int blocksAccepted() const;
    QList<int> acceptedIndexes() const;

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

}  // namespace sv::dev
