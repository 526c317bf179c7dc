/*
 * Checks a finished mix, gives it its final name and fills in the work before handing it to the
 * upload queue. renameSong runs the checks that can refuse the mix, then the move, then uid, time
 * text and cover, and queues last, so each early return leaves the queue untouched. Its result
 * code becomes a text in failureText.
 */
#include "WorkNaming.h"

#include "DareVizozu.h"
#include "EngineSong.h"
#include "Files.h"
#include "Session.h"
#include "Song.h"
#include "SongQueue.h"
#include "StringDate.h"
#include "SystemLog.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

QString WorkNaming::workFileName(const Song &work) { return work.hash() + QStringLiteral(".mp4"); }

QString WorkNaming::coverFileName(const Song &work) { return workFileName(work) + QStringLiteral(".jpg"); }

double WorkNaming::audioLength(const QString &path) {
    // A file without bytes is answered with 0 before any decoding; renameSong reports that as
    // kBadMix.
    if (path.isEmpty() || fnd::files::size(path) <= 0)
        return 0;
    return DareVizozu::durationOfSong(EngineSong(path.toStdString()));
}

int WorkNaming::renameSong(const std::shared_ptr<Song> &work, const Input &input, Session *session) {
    if (!work || !session)
        return kNoMix;
    const QString current = work->filePath();
    if (current.isEmpty() || !fnd::files::exists(current))
        return kNoMix;
    const double sung = audioLength(current);
    if (sung <= 0)
        return kBadMix;

    const QString name = workFileName(*work);
    const QUrl target = session->getURL(4, name);
    work->setIsVideo(input.isVideo);
    // A video work is written to its final name by the merge; only an audio mix is moved here.
    if (!input.isVideo && current != target.toLocalFile()) {
        // Something that is not a file under the work's name is never replaced.
        if (fnd::files::isDirectory(target.toLocalFile()) || !fnd::files::moveItem(current, target.toLocalFile())) {
            fnd::systemLog(QStringLiteral("renameSong: cannot move %1 to %2").arg(current, target.toLocalFile()));
            return kMoveFailed;
        }
        // Set only after the move has worked, so a failed one leaves the work pointing at the file
        // that is still there.
        work->setFileURL(target);
    }
    if (!input.mixerUid.isEmpty())
        work->setUid(input.mixerUid);
    work->setTimeInfo(QStringLiteral("%1/%2").arg(date::stringWithSeconds(sung), date::stringWithSeconds(input.wholeSeconds)));

    int result = kNamed;
    if (!input.cover.isNull()) {
        // Builds the same name as coverFileName (hash abc gives abc.mp4, then abc.mp4.jpg), so the
        // two must change together.
        const QString coverPath = session->getPath(4, QFileInfo(target.toLocalFile()).fileName() + QStringLiteral(".jpg"));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // The picture is encoded in memory first, so a failed encoding writes no file. Either
        // failure only changes the result; the work is still queued.
        if (input.cover.save(&buffer, "JPEG", 100) && fnd::files::writeAtomically(coverPath, jpeg)) {
            work->setAlbum_imgPaths({coverPath});
        } else {
            fnd::systemLog(QStringLiteral("renameSong: cannot write the cover %1").arg(coverPath));
            result = kCoverFailed;
        }
    }
    SongQueue::shared().addUploadSong(work);
    return result;
}

void WorkNaming::discardTake(const QStringList &files) {
    for (const QString &file : files)
        if (!file.isEmpty() && QFile::exists(file) && !QFile::remove(file))
            fnd::systemLog(QStringLiteral("discardTake: cannot remove %1").arg(file));
}

QString WorkNaming::failureText(int result) {
    switch (result) {
    case kNoMix: return QStringLiteral("没有可保存的录音");
    case kBadMix: return QStringLiteral("录音文件损坏，请重新录制");
    case kMoveFailed: return QStringLiteral("保存失败，请检查存储空间");
    case kCoverFailed: return QStringLiteral("封面保存失败");
    default: return {};
    }
}
