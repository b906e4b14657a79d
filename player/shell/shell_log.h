#pragma once
// Diagnostics of the shell; off unless enabled with QT_LOGGING_RULES
// (for example "solvanta.shell.info=true").
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcShell)
