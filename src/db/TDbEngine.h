#pragma once

// The database engines the service runs on.
enum class TDbEngine
{
    Sqlite,
    Postgres,
    SqlServer
};
