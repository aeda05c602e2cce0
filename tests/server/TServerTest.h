#pragma once

#include "TServerProcess.h"

#include <QtTest>

// Skips a suite meant for PostgreSQL when no server was provided, unless the
// run requires one (scripts/test does).
#define KV_REQUIRE_DATABASE()                                                                                \
    do {                                                                                                     \
        if (TServerProcess::WantsPostgres() && !TServerProcess::PostgresAvailable()) {                       \
            if (qgetenv("KV_REQUIRE_PG") == "1")                                                             \
                QFAIL("KV_TEST_PG_URL is not set");                                                          \
            QSKIP("no PostgreSQL for this run (KV_TEST_PG_URL)");                                            \
        }                                                                                                    \
    } while (false)
