#pragma once

#include "TPathInfo.h"

#include <QString>

// KVOption.ini, the installation's connection settings. The client only reads it.
class TKVOption
{
public:
    explicit TKVOption(const TPathInfo& Paths = PathInfo());

    QString Host() const;
    int Port() const;
    // The same [Server] Host, but empty when not configured: the web server has no local fallback.
    QString WebHost() const;
    // The encoding name of the ANSI code page all option files use; GBK when missing or unknown.
    QString CodePage() const;

private:
    TPathInfo FPaths;
};
