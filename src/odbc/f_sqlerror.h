#pragma once

#include <QString>

struct AppState;

// The program's one report of an ODBC failure: a message box titled with the failed operation's name,
// " ODBC : " and the SQLSTATE, showing the driver's message. It reports the records of the handle
// whose call failed and leaves no statement handle behind (hstmt = 0).
void f_sqlerror(AppState& state, const QString& judul);
