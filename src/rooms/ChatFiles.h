#pragma once

#include <QString>

// File and sound helpers of the chat windows.
namespace Chat {

// Starts playing File and returns at once. A missing file, a file that cannot
// be decoded or a machine without an audio device plays nothing. Needs a running
// application object; without one nothing is played.
void PlaySoundFile(const QString& File);

// Size in bytes; -1 when there is no such file, so an empty file stays distinguishable.
qint64 FileSizeOf(const QString& File);

// Empties Folder: every file and sub-folder below it goes, read-only or hidden
// ones included; the folder itself stays. Symbolic links are removed, never
// followed. An empty text or a root folder deletes nothing. False when something
// could not be removed.
bool DeleteDirTree(const QString& Folder);

// The full paths, one a line, of the files under Folder and its sub-folders whose
// extension (".jpg") equals Ext without regard to case; ".*" lists every file.
// A missing folder gives an empty text.
QString ListFiles(const QString& Folder, const QString& Ext);

} // namespace Chat
