/*
 * Defines the kv.env category; only warnings and above are enabled by default.
 */
#include "EnvLog.h"

Q_LOGGING_CATEGORY(lcEnv, "kv.env", QtWarningMsg)
