#pragma once

#include <QLoggingCategory>

// Diagnostics of the local environment (files, credential store); off unless enabled.
Q_DECLARE_LOGGING_CATEGORY(lcEnv)
