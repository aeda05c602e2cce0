/*
 * File-system and sound helpers for the chat windows: playing a sound without waiting for it,
 * reading a file's size, emptying a folder tree and listing files by extension. Emptying works
 * bottom-up and makes each entry writable before removing it.
 */
#include "ChatFiles.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace Chat {

void PlaySoundFile(const QString& File)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !QFileInfo(File).isFile())
        return;
    // The player lives until its sound ends or fails, owned by the application
    // meanwhile, so the caller never waits for it.
    auto* player = new QMediaPlayer(app);
    player->setAudioOutput(new QAudioOutput(player));
    // Whichever comes first among end of media, invalid media or an error schedules the deletion;
    // several deleteLater calls still delete the player once.
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player,
                     [player](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                             player->deleteLater();
                     });
    QObject::connect(player, &QMediaPlayer::errorOccurred, player, [player] { player->deleteLater(); });
    player->setSource(QUrl::fromLocalFile(QFileInfo(File).absoluteFilePath()));
    player->play();
}

qint64 FileSizeOf(const QString& File)
{
    const QFileInfo info(File);
    return info.isFile() ? info.size() : -1;
}

static void MakeWritable(const QFileInfo& Entry)
{
    // Adds owner read and write, plus owner execute on folders, so the folder can be listed and
    // its entries removed.
    QFile::setPermissions(Entry.filePath(), Entry.permissions() | QFile::WriteOwner | QFile::ReadOwner |
                                                (Entry.isDir() ? QFile::ExeOwner : QFile::Permissions()));
}

static bool EmptyFolder(const QString& Folder)
{
    bool all = true;
    const QFileInfoList entries =
        QDir(Folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
            MakeWritable(entry);
            // The call stands to the left of && all, so it still runs after an earlier failure:
            // every entry is tried, and the result only records that something failed.
            all = EmptyFolder(entry.filePath()) && all;
            all = QDir(Folder).rmdir(entry.fileName()) && all;
        } else {
            // Links are not made writable, because setting permissions would act on their targets;
            // QFile::remove deletes the link itself.
            if (!entry.isSymLink())
                MakeWritable(entry);
            all = QFile::remove(entry.filePath()) && all;
        }
    }
    return all;
}

bool DeleteDirTree(const QString& Folder)
{
    const QString folder = Folder.trimmed();
    // Refuses a blank path, a lone backslash, a root folder and anything that is not an existing
    // folder.
    if (folder.isEmpty() || folder == u"\\" || QDir(folder).isRoot() || !QFileInfo(folder).isDir())
        return false;
    return EmptyFolder(folder);
}

QString ListFiles(const QString& Folder, const QString& Ext)
{
    if (Folder.isEmpty())
        return QString();
    const bool every = Ext == u".*";
    QStringList files;
    QDirIterator it(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        const QString name = file.fileName();
        // The extension runs from the last dot, so "a.tar.GZ" gives ".GZ", which matches ".gz"; a
        // name with no dot has an empty extension.
        const qsizetype dot = name.lastIndexOf(u'.');
        const QStringView extension = dot < 0 ? QStringView() : QStringView(name).mid(dot);
        if (every || extension.compare(Ext, Qt::CaseInsensitive) == 0)
            files.append(file.absoluteFilePath());
    }
    return files.join(u'\n');
}

} // namespace Chat
