/*
 * Computes every program path from one base folder, normalised to forward slashes and a trailing
 * slash, or else from the executable's folder. Folder getters pass through Created, which makes
 * the folder on each call. File getters append a fixed name to a folder getter, so asking for a
 * file also creates its folder. Per-account paths check the account ID first; a refused ID yields
 * an empty string, which UserFile carries through to every per-account file.
 */
#include "TPathInfo.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString Created(const QString& folder)
{
    // mkpath also creates missing parents. For example, FacePath creates images/ before
    // images/face/.
    QDir().mkpath(folder);
    return folder;
}

// Rejects what would make "Users/<id>/" point elsewhere or onto a shared folder:
// separators, parent steps, drive or stream colons, control characters, and the
// trailing dots or blanks Windows silently drops (two IDs would share a folder).
bool IsSafeUserID(const QString& id)
{
    // Any "..", not only a whole parent step, is refused, so "a..b" is rejected too.
    if (id.isEmpty() || id == QLatin1String(".") || id.contains(QLatin1String("..")))
        return false;
    for (QChar c : id) {
        // Characters below 0x20 are control characters, and 0x7f is DEL.
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    // The empty case was ruled out above, so back() is valid here. Example: "bob." and "bob " are
    // refused, while "bob" is accepted.
    const QChar last = id.back();
    return last != u'.' && last != u' ';
}

} // namespace

TPathInfo::TPathInfo(const QString& binFolder)
{
    // An empty argument leaves FBinFolder empty, which BinPath reads as "use the executable's
    // folder".
    if (binFolder.isEmpty())
        return;
    // Example: "C:\app" becomes "C:/app/", so callers can append names without a separator.
    FBinFolder = QDir::fromNativeSeparators(binFolder);
    if (!FBinFolder.endsWith(u'/'))
        FBinFolder += u'/';
}

QString TPathInfo::BinPath() const
{
    if (!FBinFolder.isEmpty())
        return FBinFolder;
    // Never the current directory: the program may be started from anywhere.
    return QCoreApplication::applicationDirPath() + u'/';
}

QString TPathInfo::ImagesPath() const
{
    return Created(BinPath() + QLatin1String("images/"));
}

QString TPathInfo::FacePath() const
{
    return Created(ImagesPath() + QLatin1String("face/"));
}

QString TPathInfo::CutScreenPath() const
{
    return Created(ImagesPath() + QLatin1String("CutScreen/"));
}

QString TPathInfo::SoundPath() const
{
    return Created(BinPath() + QLatin1String("Sound/"));
}

QString TPathInfo::DataPath() const
{
    return Created(BinPath() + QLatin1String("Data/"));
}

QString TPathInfo::MusicPath() const
{
    return Created(BinPath() + QLatin1String("Musics/"));
}

QString TPathInfo::RecordDataFile() const
{
    return DataPath() + QLatin1String("Data.mdb");
}

QString TPathInfo::FaceHtmlFile() const
{
    return FacePath() + QLatin1String("Face.html");
}

QString TPathInfo::MessageSoundFile() const
{
    return SoundPath() + QLatin1String("RoomMes.wav");
}

QString TPathInfo::PubMessageSoundFile() const
{
    return SoundPath() + QLatin1String("PubMes.wav");
}

QString TPathInfo::CmdSoundFile() const
{
    return SoundPath() + QLatin1String("CmdMes.wav");
}

QString TPathInfo::IMMessageSoundFile() const
{
    return SoundPath() + QLatin1String("IMMes.wav");
}

QString TPathInfo::ConfigFile() const
{
    return BinPath() + QLatin1String("KVOption.ini");
}

QString TPathInfo::KVOptionFile() const
{
    // Another name for ConfigFile; both return KVOption.ini in the base folder.
    return ConfigFile();
}

QString TPathInfo::LocalConfigFile() const
{
    return BinPath() + QLatin1String("Local.ini");
}

QString TPathInfo::WaitImgFile() const
{
    return ImagesPath() + QLatin1String("WaitImg.gif");
}

QString TPathInfo::CollapseFile() const
{
    return ImagesPath() + QLatin1String("Collapse.bmp");
}

QString TPathInfo::ServiceConfigFile() const
{
    return BinPath() + QLatin1String("Service.ini");
}

QString TPathInfo::GetUserPath(const QString& UserID) const
{
    if (!IsSafeUserID(UserID))
        return QString();
    // Example: account "bob" gives "<base>/Users/bob/", and that folder is created on the spot.
    return Created(BinPath() + QLatin1String("Users/") + UserID + u'/');
}

QString TPathInfo::UserFile(const QString& UserID, QLatin1String name) const
{
    const QString folder = GetUserPath(UserID);
    // An empty folder stays empty rather than becoming a bare file name, which would resolve
    // against the current directory.
    return folder.isEmpty() ? QString() : folder + name;
}

QString TPathInfo::GetUserDataFile(const QString& UserID) const
{
    return UserFile(UserID, QLatin1String("Data.mdb"));
}

QString TPathInfo::GetUserConfigFile(const QString& UserID) const
{
    return UserFile(UserID, QLatin1String("user.db"));
}

QString TPathInfo::GetSysNoticeFile(const QString& UserID) const
{
    return UserFile(UserID, QLatin1String("SysNotice.html"));
}

QString TPathInfo::GetDeptNoticeFile(const QString& UserID) const
{
    return UserFile(UserID, QLatin1String("DeptNotice.html"));
}

QString TPathInfo::GetRoomNoticeFile(const QString& UserID) const
{
    return UserFile(UserID, QLatin1String("RoomNotice.html"));
}

QString TPathInfo::GetWomanHeadFile(bool IsOnline) const
{
    // The offline picture uses the same name with a trailing underscore.
    return ImagesPath() + (IsOnline ? QLatin1String("WoMan.Png") : QLatin1String("WoMan_.Png"));
}

QString TPathInfo::GetManHeadFile(bool IsOnline) const
{
    return ImagesPath() + (IsOnline ? QLatin1String("Man.Png") : QLatin1String("Man_.Png"));
}

const TPathInfo& PathInfo()
{
    // Built once, on first call, with no argument, so it follows the executable's folder. C++
    // guarantees that initialising a function-local static is thread-safe.
    static const TPathInfo instance;
    return instance;
}
