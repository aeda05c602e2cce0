#pragma once

#include <QStringList>

class TPathInfo;

// Outside programs the client starts or ends by name: the updater and the
// headset test from the program folder, the platform's calculator, the
// video-lesson client.
namespace InstalledPrograms {

// Starts a program of the program folder; false when it could not be started.
bool StartInstalled(const TPathInfo& Paths, const QString& ExeName, const QStringList& Arguments = {});
// Starts a program of the platform found on the search path.
bool StartSystem(const QString& ExeName);
// Ends every running process whose executable file name or full path equals
// Name without regard to case. Returns how many were told to end.
int KillProcessByName(const QString& Name);

} // namespace InstalledPrograms
