#pragma once

#include <QString>

// Builds every local path of the program. Nothing is remembered but the base
// folder: each property is computed when read, and reading a folder (or a file
// inside one) creates that folder if it is missing. A folder that cannot be
// created is not reported here; the file operation that follows fails.
class TPathInfo
{
public:
    // An empty folder means the folder of the running executable.
    explicit TPathInfo(const QString& binFolder = QString());

    QString BinPath() const;
    QString ImagesPath() const;
    QString FacePath() const;
    QString CutScreenPath() const;
    QString SoundPath() const;
    QString DataPath() const;
    QString MusicPath() const;

    QString RecordDataFile() const;
    QString FaceHtmlFile() const;
    QString MessageSoundFile() const;
    QString PubMessageSoundFile() const;
    QString CmdSoundFile() const;
    QString IMMessageSoundFile() const;
    QString ConfigFile() const;
    QString KVOptionFile() const;
    QString LocalConfigFile() const;
    QString WaitImgFile() const;
    QString CollapseFile() const;
    QString ServiceConfigFile() const;

    // An account ID is a login name typed by someone: one that is empty or could
    // leave the Users folder gives an empty path, so every file operation on it
    // fails instead of touching another place.
    QString GetUserPath(const QString& UserID) const;
    QString GetUserDataFile(const QString& UserID) const;
    QString GetUserConfigFile(const QString& UserID) const;
    QString GetSysNoticeFile(const QString& UserID) const;
    QString GetDeptNoticeFile(const QString& UserID) const;
    QString GetRoomNoticeFile(const QString& UserID) const;

    QString GetWomanHeadFile(bool IsOnline) const;
    QString GetManHeadFile(bool IsOnline) const;

private:
    QString UserFile(const QString& UserID, QLatin1String name) const;

    QString FBinFolder;
};

// The program's own paths, beside the executable.
const TPathInfo& PathInfo();
