#pragma once

#include <string>
#include <vector>

// The data sources and drivers the driver manager knows, and user data sources written and removed
// through its own installer library (odbcinst), in the file it reads them from: ODBCINI, or the
// login's ~/.odbc.ini. Nothing here holds a password: the login dialog asks for it each time.
namespace odbc::ini {

enum class Scope { User, System };

// What a driver is, from its library (odbcinst.ini's Driver=), else from its name.
enum class DriverKind { SQLite, PostgreSQL, MariaDB, Other };

struct Key {
    std::string name;
    std::string value;
    bool operator==(const Key&) const = default;
};

// Data source names of one ini file, in file order.
std::vector<std::string> dataSourceNames(Scope scope);
// Every key of a data source in that file, in file order; empty when it has none or is not there.
std::vector<Key> dataSourceKeys(Scope scope, const std::string& name);
// The file itself, as the driver manager finds it.
std::string iniPath(Scope scope);

// Driver names of odbcinst.ini, in file order.
std::vector<std::string> installedDrivers();
DriverKind driverKind(const std::string& driver);

// The keys a new data source of each kind is written with. Each keeps memory flat on big tables or
// counts rows as the program's checks expect: StepAPI=1 (SQLite), UseDeclareFetch=1 and Fetch=1000
// (PostgreSQL), OPTION=2, found rows (MariaDB). An empty port or database is left to the driver.
std::vector<Key> sqliteKeys(const std::string& databaseFile);
std::vector<Key> serverKeys(DriverKind kind, const std::string& host, const std::string& port,
                            const std::string& database);

// Each check returns why the text may not be written, as a sentence for a message box, or "" when it may.
// A name: not empty, no blanks at its ends, at most 32 bytes, none of the characters the driver manager
// refuses in a name ([ ] { } ( ) , ; ? * = ! @ \) and no control character.
std::string nameRefusal(const std::string& name);
// A name no data source has (user or system; the driver manager ignores ASCII case), and none removed
// while this program runs: the driver manager keeps what it read of a data source for the rest of the
// process, so a new one of that name would connect with the old one's driver.
std::string nameTakenRefusal(const std::string& name);
// A value (what: "The host", "The database", ...): no line break or other control character, no blanks
// at its ends (the ini file drops them).
std::string valueRefusal(const std::string& what, const std::string& value);
// A host name or address: a value without blanks inside.
std::string hostRefusal(const std::string& host);
// Empty (the driver's default) or a whole number from 1 to 65535.
std::string portRefusal(const std::string& port);

// A name for a new data source from a wanted one (a file's name): the characters a name may not hold
// become blanks, cut to fit, and " 2", " 3", ... added until no data source has it.
std::string freeName(const std::string& wanted);
// The data source (user first, then system) of a SQLite driver whose database is this file; "" when none.
std::string dataSourceOfFile(const std::string& path);

// Writes a user data source: driver (an installed one) and keys, every check above made again. Either
// all of it is in the user ini and reads back as written, or none of it; the reason on failure, "" on
// success. A user ini holding comments is copied once to <ini>.marvolent-backup first, since the
// installer library writes the file anew without them.
std::string writeUserDataSource(const std::string& name, const std::string& driver, const std::vector<Key>& keys);
// Removes a user data source; a system one is refused, saying why. "" on success.
std::string removeUserDataSource(const std::string& name);

}  // namespace odbc::ini
