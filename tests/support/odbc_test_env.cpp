#include "odbc_test_env.h"

#include <langinfo.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>


namespace testenv {

namespace {

namespace fs = std::filesystem;

fs::path& rootDir() {
    static fs::path dir;
    return dir;
}

std::string envOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void removeRoot() {
    std::error_code ignored;
    if (!rootDir().empty()) fs::remove_all(rootDir(), ignored);
}

const fs::path& root() {
    if (rootDir().empty()) throw std::logic_error("testenv::installPrivateOdbcIni() has not run");
    return rootDir();
}

Login loginFrom(const char* userVariable, const char* passwordVariable, const char* server) {
    const char* user = std::getenv(userVariable);
    const char* password = std::getenv(passwordVariable);
    if (!user || !*user || !password) {
        throw std::runtime_error(std::string(userVariable) + " / " + passwordVariable + " are not set: the " +
                                 server + " tests need the test servers: run `scripts/servers start`, then "
                                 "eval \"$(scripts/servers env)\" before running the tests");
    }
    return {user, password};
}

// A test program that crashes leaves its directory behind; the next one removes those whose process
// has gone.
void removeStaleDirs() {
    const std::string prefix = "marvolent-odbc-";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
    }
}

}  // namespace

void installPrivateOdbcIni() {
    if (!rootDir().empty()) return;
    removeStaleDirs();
    std::string pattern =
        (fs::temp_directory_path() / ("marvolent-odbc-" + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary ODBC directory");
    rootDir() = pattern;
    std::atexit(removeRoot);
    fs::create_directories(root() / "user");

    writeFile(root() / "odbcinst.ini",
              std::string("[") + kSqliteDriver + "]\nDriver=" SQLITE3_ODBC_DRIVER "\n\n"
              "[" + kPostgresDriver + "]\nDriver=" PSQL_ODBC_DRIVER "\n\n"
              "[" + kMariaDbDriver + "]\nDriver=" MARIADB_ODBC_DRIVER "\n");
    // System DSNs stay empty so each test DSN is listed once, as a user DSN.
    writeFile(root() / "odbc.ini", "");
    writeFile(odbcIniPath(),
              std::string("[") + kSqliteDsn + "]\nDriver=" + kSqliteDriver + "\nDatabase=" + sqliteDatabasePath() +
                  "\nStepAPI=1\n\n"
                  "[" + kPostgresDsn + "]\nDriver=" + kPostgresDriver + "\nServername=" + envOr("MARVOLENT_PG_HOST", "127.0.0.1") +
                  "\nPort=" +
                  envOr("MARVOLENT_PG_PORT", "55432") + "\nDatabase=" + envOr("MARVOLENT_PG_DATABASE", "marvolent_test") +
                  "\nUseDeclareFetch=1\nFetch=1000\n\n"
                  "[" + kMariaDbDsn + "]\nDriver=" + kMariaDbDriver + "\nSERVER=" + envOr("MARVOLENT_MARIADB_HOST", "127.0.0.1") +
                  "\nPORT=" +
                  envOr("MARVOLENT_MARIADB_PORT", "53306") + "\nDATABASE=" +
                  envOr("MARVOLENT_MARIADB_DATABASE", "marvolent_test") + "\nOPTION=2\n");

    // unixODBC converts text for drivers without W entry points (the SQLite one) through the locale's
    // charset; tests run under UTF-8 as a desktop session does. QApplication applies it later.
    setlocale(LC_ALL, "");
    if (std::string(nl_langinfo(CODESET)) != "UTF-8") {
        setenv("LC_ALL", "C.UTF-8", 1);
        setlocale(LC_ALL, "");
    }

    setenv("ODBCSYSINI", root().c_str(), 1);
    setenv("ODBCINI", odbcIniPath().c_str(), 1);
    // Either would point unixODBC at other files or hide one of the two DSN lists.
    unsetenv("ODBCINSTINI");
    unsetenv("ODBCSEARCH");
}

std::string odbcIniPath() { return (root() / "user" / "odbc.ini").string(); }

std::string odbcSysIniDir() { return root().string(); }

std::string sqliteDatabasePath() { return (root() / "test.sqlite").string(); }

Login postgresLogin() { return loginFrom("MARVOLENT_PG_USER", "MARVOLENT_PG_PASSWORD", "PostgreSQL"); }

Login mariaDbLogin() { return loginFrom("MARVOLENT_MARIADB_USER", "MARVOLENT_MARIADB_PASSWORD", "MariaDB"); }

std::string iniFilePath(IniFile file) {
    return file == IniFile::User ? odbcIniPath() : (root() / "odbc.ini").string();
}

std::string readIniFile(IniFile file) { return readFile(iniFilePath(file)); }

ScopedDsn::ScopedDsn(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys,
                     IniFile file)
    : file_(file), previous_(readFile(iniFilePath(file))) {
    std::string section = "\n[" + name + "]\n";
    for (const auto& [key, value] : keys) section += key + "=" + value + "\n";
    writeFile(iniFilePath(file_), previous_ + section);
}

ScopedDsn::~ScopedDsn() {
    try {
        writeFile(iniFilePath(file_), previous_);
    } catch (...) {
    }
}

KeptIniFiles::KeptIniFiles() : user_(readIniFile(IniFile::User)), system_(readIniFile(IniFile::System)) {}

KeptIniFiles::~KeptIniFiles() {
    try {
        writeFile(iniFilePath(IniFile::User), user_);
        writeFile(iniFilePath(IniFile::System), system_);
        std::error_code ignored;
        fs::remove(iniFilePath(IniFile::User) + ".marvolent-backup", ignored);
    } catch (...) {
    }
}

std::string odbcinst(const std::vector<std::string>& args, int* exitCode) {
    // Made before the fork: the child of a threaded process may only exec.
    std::vector<char*> argv{const_cast<char*>("odbcinst")};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execvp("odbcinst", argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return text;
}

}  // namespace testenv
