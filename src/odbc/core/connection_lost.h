#pragma once

#include "odbc/core/result.h"

namespace odbc {

// Whether a failed call says the connection to the server is gone (SQLSTATE class 08, or a driver's
// own words for it where it posts a general error instead), so the caller may connect again rather
// than fail every later call the same way.
bool connectionLost(const Result& result);

}  // namespace odbc
