#pragma once

#include "TVrxAppClient.h"

#include <functional>
#include <vector>

// One request of the application client and the inner object it must send.
struct TRequestCase
{
    const char* name;
    std::function<void(TVrxAppClient&)> send;
    int code;
    QString inner;
};

std::vector<TRequestCase> RequestCases();
