#pragma once

#include <QStringList>

#include <vector>

// One inbound packet and the event lines (see TEventRecorder) it must raise.
struct TInboundCase
{
    const char* name;
    int code;
    QString inner;
    QStringList events;
};

std::vector<TInboundCase> InboundCases();
