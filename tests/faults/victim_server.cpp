#include "victim_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "odbc/core/connect_string.h"
#include "odbc/core/connection.h"
#include "odbc/core/environment.h"
#include "odbc/core/statement.h"

namespace faults {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kPgBin = "/usr/lib/postgresql/15/bin";
const char* const kMariaDbd = "/usr/sbin/mariadbd";
const char* const kUser = "marvolent";
const char* const kPassword = "marvolent-test";
const char* const kDatabase = "marvolent_test";

// Short: the servers' Unix sockets live below it, and socket paths end at about 108 bytes.
const fs::path kBase = "/tmp/marvolent-victims";

struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
    bool change = false;
};

// initdb and postgres refuse to run as root, and mariadbd is started as the owner of its files; as
// anyone else the servers run as that user.
Account accountFor(Dbms dbms) {
    if (geteuid() != 0) return {getuid(), getgid(), false};
    const char* name = dbms == Dbms::PostgreSQL ? "postgres" : "mysql";
    const passwd* pw = getpwnam(name);
    if (!pw) throw std::runtime_error(std::string("no user ") + name + ": install the postgresql and mariadb-server packages");
    return {pw->pw_uid, pw->pw_gid, true};
}

void chownTo(const fs::path& path, const Account& account) {
    if (!account.change) return;
    if (lchown(path.c_str(), account.uid, account.gid) != 0) throw std::runtime_error("cannot chown " + path.string());
}

// Starts argv[0] with the rest as arguments, in a session of its own, as account, stdout and stderr
// appended to log. With dieWithUs the kernel kills it when this process ends, however it ends.
pid_t spawn(const std::vector<std::string>& argv, const Account& account, const fs::path& log, bool dieWithUs) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (logFd < 0 || nullFd < 0) throw std::runtime_error("cannot open " + log.string());
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        setsid();
        dup2(nullFd, 0);
        dup2(logFd, 1);
        dup2(logFd, 2);
        // Nothing of this process (a relay's listener, the other servers' connections) may stay open
        // in the server.
        syscall(SYS_close_range, 3U, ~0U, 0U);
        if (account.change && (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0)) _exit(126);
        // After setuid, which clears it.
        if (dieWithUs && (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)) _exit(125);
        execv(args[0], args.data());
        _exit(127);
    }
    close(logFd);
    close(nullFd);
    if (pid < 0) throw std::runtime_error("fork failed");
    return pid;
}

int exitCode(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int run(const std::vector<std::string>& argv, const Account& account, const fs::path& log) {
    return exitCode(spawn(argv, account, log, true));
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string tail(const fs::path& path, std::size_t lines = 30) {
    const std::string text = readText(path);
    std::size_t at = text.size();
    for (std::size_t n = 0; n <= lines && at > 0; ++n) at = text.rfind('\n', at - 1);
    return at == std::string::npos ? text : text.substr(at + 1);
}

std::map<pid_t, pid_t> parents() {
    std::map<pid_t, pid_t> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = readText(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        out[static_cast<pid_t>(std::stol(name))] = ppid;
    }
    return out;
}

std::vector<pid_t> descendants(pid_t root) {
    const auto all = parents();
    std::vector<pid_t> found{root};
    for (std::size_t i = 0; i < found.size(); ++i)
        for (const auto& [pid, ppid] : all)
            if (ppid == found[i]) found.push_back(pid);
    found.erase(found.begin());
    return found;
}

// Gone, or a zombie that someone other than this process has yet to reap.
bool gone(pid_t pid) {
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    const std::string stat = readText(fs::path("/proc") / std::to_string(pid) / "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return true;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    return state == 'Z' && ppid != getpid();
}

// Killed orphans of the server come to this process (a subreaper) and are reaped here.
void reap(pid_t pid) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, nullptr, WNOHANG) == pid || gone(pid)) return;
        std::this_thread::sleep_for(2ms);
    }
}

class DirLock {
public:
    explicit DirLock(const fs::path& path) : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0 || flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + path.string());
    }
    ~DirLock() { close(fd_); }

private:
    int fd_;
};

void ensureBase() {
    std::error_code ec;
    if (fs::create_directory(kBase, ec)) {
        // The postgres and mysql users must reach their directories below it.
        chmod(kBase.c_str(), 0755);
    }
    if (!fs::is_directory(kBase)) throw std::runtime_error("cannot create " + kBase.string());
}

// A killed postmaster cannot remove its System V segment, and the kernel keeps it until someone
// does: left behind by every killed server, they reach the kernel's count of segments
// (kernel.shmmni) and no PostgreSQL on the machine starts any more. The segment is the one its
// data directory's lock file names, checked by its key, since a removed id can be given again.
void removeSharedMemoryOf(const fs::path& data) {
    std::ifstream lock(data / "postmaster.pid");
    std::string line;
    for (int n = 1; n <= 7 && std::getline(lock, line); ++n) {
        if (n < 7) continue;
        std::istringstream fields(line);
        long long key = 0;
        int id = -1;
        if (!(fields >> key >> id) || id < 0) return;
        shmid_ds state{};
        if (shmctl(id, IPC_STAT, &state) == 0 && static_cast<long long>(state.shm_perm.__key) == key) shmctl(id, IPC_RMID, nullptr);
    }
}

// Directories of test processes that are gone, with any server still running in them.
void clearStale() {
    std::error_code ec;
    const auto all = parents();
    for (const auto& entry : fs::directory_iterator(kBase, ec)) {
        const std::string name = entry.path().filename().string();
        const std::size_t dash = name.find('-');
        if (dash == 0 || dash == std::string::npos || name.find_first_not_of("0123456789") != dash) continue;
        const pid_t owner = static_cast<pid_t>(std::stol(name.substr(0, dash)));
        if (owner == getpid() || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
        const std::string prefix = entry.path().string() + "/";
        for (const auto& [pid, ppid] : all) {
            std::error_code linkError;
            const std::string cwd = fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "cwd", linkError).string() + "/";
            if (!linkError && cwd.rfind(prefix, 0) == 0) {
                ::kill(pid, SIGKILL);
                ::kill(pid, SIGCONT);
            }
        }
        removeSharedMemoryOf(entry.path() / "data");
        fs::remove_all(entry.path(), ec);
    }
}

std::string fingerprint(const char* binary) {
    struct stat st {};
    if (stat(binary, &st) != 0)
        throw std::runtime_error(std::string(binary) + " is missing: install the postgresql and mariadb-server packages");
    return std::to_string(st.st_size) + "-" + std::to_string(st.st_mtime);
}

std::string adminUser() {
    if (geteuid() == 0) return "root";
    const passwd* pw = getpwuid(geteuid());
    return pw ? pw->pw_name : "root";
}

std::vector<std::string> mariaDbArgs(const fs::path& dir, const fs::path& data) {
    return {kMariaDbd,
            "--no-defaults",
            "--datadir=" + data.string(),
            "--socket=" + (dir / "mariadb.sock").string(),
            "--pid-file=" + (dir / "mariadb.pid").string(),
            // Temporary tables of its own: in a /tmp shared with other servers (of other PID
            // namespaces too) a file name can be taken, and the server crashes cleaning up after that.
            "--tmpdir=" + dir.string(),
            "--skip-name-resolve",
            "--character-set-server=utf8mb4",
            "--collation-server=utf8mb4_unicode_ci",
            "--innodb-log-file-size=8M",
            "--innodb-buffer-pool-size=32M",
            "--innodb-flush-log-at-trx-commit=2",
            "--innodb-doublewrite=0",
            // Many servers at once would use up the kernel's native AIO contexts.
            "--innodb-use-native-aio=0",
            "--performance-schema=OFF",
            "--max-connections=60"};
}

bool pollUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

void stopServer(pid_t pid, int signal) {
    ::kill(pid, signal);
    exitCode(pid);
}

// The template directory `done`, built by build(part, account, log) into a directory of its own
// first: a process that dies half way leaves no template that looks ready. The first process to
// need one builds it under a lock; the others wait and take it.
fs::path madeTemplate(const fs::path& done, Dbms dbms,
                      const std::function<void(const fs::path& part, const Account& account, const fs::path& log)>& build) {
    if (fs::exists(done / "ready")) return done;
    DirLock lock(kBase / ".template.lock");
    if (fs::exists(done / "ready")) return done;
    const Account account = accountFor(dbms);
    const fs::path part = done.string() + ".part";
    fs::remove_all(part);
    fs::create_directory(part);
    chownTo(part, account);
    build(part, account, part / "build.log");
    std::ofstream(part / "ready") << "ready\n";
    fs::rename(part, done);
    return done;
}

void buildPostgresTemplate(const fs::path& part, const Account& account, const fs::path& log) {
    const fs::path data = part / "data";
    if (run({std::string(kPgBin) + "/initdb", "-D", data.string(), "-U", "postgres", "-E", "UTF8", "--locale=C.UTF-8",
             "--auth-local=trust", "--auth-host=scram-sha-256", "-N"},
            account, log) != 0)
        throw std::runtime_error("initdb failed:\n" + tail(log));
    {
        std::ofstream conf(data / "postgresql.conf", std::ios::app);
        conf << "\n# victim server of the fault tests\n"
                "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\nshared_buffers = 16MB\n"
                "max_connections = 40\nautovacuum = off\nlc_messages = 'C'\nunix_socket_permissions = 0700\n"
                "password_encryption = scram-sha-256\nlog_line_prefix = '%m [%p] '\n";
        std::ofstream hba(data / "pg_hba.conf", std::ios::trunc);
        hba << "local all all trust\nhost all all 127.0.0.1/32 scram-sha-256\n";
    }
    const pid_t server = spawn({std::string(kPgBin) + "/postgres", "-D", data.string(), "-c", "listen_addresses=", "-k", part.string()},
                               account, log, true);
    const auto psql = [&](std::vector<std::string> more) {
        std::vector<std::string> argv{std::string(kPgBin) + "/psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", part.string(),
                                      "-U", "postgres", "-d", "postgres"};
        argv.insert(argv.end(), more.begin(), more.end());
        return run(argv, account, log);
    };
    if (!pollUntil([&] { return psql({"-c", "SELECT 1"}) == 0; }, 60s)) {
        stopServer(server, SIGKILL);
        throw std::runtime_error("the template PostgreSQL did not start:\n" + tail(log));
    }
    const int created = psql({"-c", std::string("CREATE ROLE ") + kUser + " LOGIN CREATEDB PASSWORD '" + kPassword + "'", "-c",
                              std::string("CREATE DATABASE ") + kDatabase + " OWNER " + kUser +
                                  " ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8' TEMPLATE template0"});
    stopServer(server, SIGINT);
    if (created != 0) throw std::runtime_error("the template login or database could not be made:\n" + tail(log));
}

void buildMariaDbTemplate(const fs::path& part, const Account& account, const fs::path& log) {
    const fs::path data = part / "data";
    std::vector<std::string> install{"/usr/bin/mariadb-install-db", "--no-defaults", "--datadir=" + data.string(),
                                     "--auth-root-authentication-method=socket", "--skip-test-db", "--skip-name-resolve",
                                     "--innodb-log-file-size=8M"};
    if (account.change) install.push_back("--user=mysql");
    if (run(install, Account{}, log) != 0) throw std::runtime_error("mariadb-install-db failed:\n" + tail(log));
    std::vector<std::string> args = mariaDbArgs(part, data);
    args.push_back("--skip-networking");
    const pid_t server = spawn(args, account, log, true);
    const auto sql = [&](const std::string& text) {
        return run({"/usr/bin/mariadb", "--no-defaults", "--socket=" + (part / "mariadb.sock").string(), "-u", adminUser(), "-e", text},
                   Account{}, log);
    };
    if (!pollUntil([&] { return sql("SELECT 1") == 0; }, 60s)) {
        stopServer(server, SIGKILL);
        throw std::runtime_error("the template MariaDB did not start:\n" + tail(log));
    }
    const std::string login = std::string("'") + kUser + "'@'%'";
    const std::string local = std::string("'") + kUser + "'@'localhost'";
    const int created = sql(std::string("CREATE DATABASE ") + kDatabase + " CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci; " +
                            "CREATE USER " + login + " IDENTIFIED BY '" + kPassword + "'; CREATE USER " + local +
                            " IDENTIFIED BY '" + kPassword + "'; GRANT ALL PRIVILEGES ON *.* TO " + login +
                            "; GRANT ALL PRIVILEGES ON *.* TO " + local + ";");
    stopServer(server, SIGTERM);
    if (created != 0) throw std::runtime_error("the template login or database could not be made:\n" + tail(log));
}

fs::path postgresTemplate() {
    return madeTemplate(kBase / ("template-postgresql-" + fingerprint((std::string(kPgBin) + "/postgres").c_str())),
                        Dbms::PostgreSQL, buildPostgresTemplate);
}

fs::path mariaDbTemplate() {
    return madeTemplate(kBase / ("template-mariadb-" + fingerprint(kMariaDbd)), Dbms::MariaDB, buildMariaDbTemplate);
}

bool bindable(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    return free;
}

// Below the kernel's ephemeral range: a port the kernel hands out (bind to port 0, or the local end
// of any outgoing connection) can be taken by another process while this server is down between a
// kill and its restart, and the client would then log in to that process's server.
int freePort() {
    int ephemeralStart = 32768;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeralStart;
    const int low = 20000;
    const int high = std::max(low + 1000, ephemeralStart) - 1;
    static std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<int> ports(low, high);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = ports(pick);
        if (bindable(port)) return port;
    }
    throw std::runtime_error("no free loopback port");
}

int counter() {
    static std::atomic<int> n{0};
    return ++n;
}

std::mutex& serverMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

VictimServer::VictimServer(Dbms dbms) : dbms_(dbms) {
    // Orphans of a killed server (PostgreSQL's backends) come here to be reaped.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    ensureBase();
    clearStale();
    const fs::path from = dbms == Dbms::PostgreSQL ? postgresTemplate() : mariaDbTemplate();
    const Account account = accountFor(dbms);
    const std::string instance = std::to_string(getpid()) + "-" + std::to_string(counter());
    const fs::path dir = kBase / instance;
    fs::remove_all(dir);
    fs::create_directory(dir);
    chownTo(dir, account);
    dir_ = dir.string();
    data_ = (dir / "data").string();
    if (run({"/bin/cp", "-a", (from / "data").string(), data_}, Account{}, dir / "copy.log") != 0)
        throw std::runtime_error("cannot copy the template:\n" + tail(dir / "copy.log"));
    port_ = freePort();
    // The driver manager takes names of at most 32 characters. Each server a name of its own: the
    // driver manager caches what it read of odbc.ini, and a name it saw before may still lead to the
    // port of the server before.
    dsn_ = std::string("Victim ") + label() + " " + instance;
    scopedDsn_ = std::make_unique<testenv::ScopedDsn>(dsn_, dsnKeys(port_));
}

VictimServer::~VictimServer() {
    thaw();
    kill();
    // What the server said goes with a failure: the directory holding its log is removed next.
    if (::testing::Test::HasFailure()) std::cerr << label() << " victim server log:\n" << tail(fs::path(dir_) / "server.log", 90) << "\n";
    scopedDsn_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

testenv::Login VictimServer::login() const { return {kUser, kPassword}; }

std::string VictimServer::connectString() const {
    return "DSN=" + dsn_ + ";UID=" + kUser + ";PWD=" + kPassword + ";";
}

std::vector<std::pair<std::string, std::string>> VictimServer::dsnKeys(int port) const {
    // As the shared test DSNs have them.
    if (dbms_ == Dbms::PostgreSQL)
        return {{"Driver", testenv::kPostgresDriver}, {"Servername", "127.0.0.1"}, {"Port", std::to_string(port)},
                {"Database", kDatabase}, {"UseDeclareFetch", "1"}, {"Fetch", "1000"}};
    return {{"Driver", testenv::kMariaDbDriver}, {"SERVER", "127.0.0.1"}, {"PORT", std::to_string(port)},
            {"DATABASE", kDatabase}, {"OPTION", "2"}};
}

bool VictimServer::launch() {
    const Account account = accountFor(dbms_);
    const fs::path dir = dir_;
    const fs::path log = dir / "server.log";
    std::vector<std::string> args;
    if (dbms_ == Dbms::PostgreSQL) {
        args = {std::string(kPgBin) + "/postgres", "-D", data_, "-p", std::to_string(port_), "-k", dir_,
                "-c", "listen_addresses=127.0.0.1",
                // In files of the data directory, which go with it: a killed server leaves its
                // segments in /dev/shm otherwise, where they take memory until the machine restarts.
                "-c", "dynamic_shared_memory_type=mmap"};
    } else {
        args = mariaDbArgs(dir, data_);
        args.push_back("--bind-address=127.0.0.1");
        args.push_back("--port=" + std::to_string(port_));
    }
    std::ofstream(log, std::ios::app) << "---- start on port " << port_ << " ----\n";
    std::lock_guard lock(serverMutex());
    main_ = spawn(args, account, log, true);
    frozen_ = false;
    return main_ > 0;
}

bool VictimServer::waitUntilReady(std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    odbc::Environment env;
    while (std::chrono::steady_clock::now() < until) {
        {
            std::lock_guard lock(serverMutex());
            if (main_ <= 0) return false;
            int status = 0;
            if (waitpid(main_, &status, WNOHANG) == main_) {
                main_ = -1;
                return false;
            }
        }
        odbc::Connection connection(env);
        const odbc::Result attempt = connection.driverConnect(odbc::withLoginTimeout(connectString(), 2));
        if (attempt.ok()) return true;
        lastAttempt_ = attempt.describe();
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

bool VictimServer::start() {
    if (running()) return true;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::size_t logBefore = readText(fs::path(dir_) / "server.log").size();
        if (launch() && waitUntilReady(60s)) return true;
        const std::string log = readText(fs::path(dir_) / "server.log").substr(logBefore);
        kill();
        // Another process took the port between its choice and the server's bind: choose again.
        if (log.find("ddress already in use") == std::string::npos) break;
        port_ = freePort();
        scopedDsn_.reset();
        scopedDsn_ = std::make_unique<testenv::ScopedDsn>(dsn_, dsnKeys(port_));
    }
    ADD_FAILURE() << label() << " victim server did not start on port " << port_ << " (" << lastAttempt_ << "):\n" << logTail();
    return false;
}

std::vector<pid_t> VictimServer::processes() const {
    const pid_t main = main_;
    if (main <= 0) return {};
    std::vector<pid_t> all{main};
    for (pid_t child : descendants(main)) all.push_back(child);
    return all;
}

void VictimServer::kill() {
    std::lock_guard lock(serverMutex());
    const pid_t main = main_;
    if (main <= 0) return;
    // Stopped first, it forks no new backend while the others are found.
    ::kill(main, SIGSTOP);
    const std::vector<pid_t> children = descendants(main);
    for (pid_t child : children) ::kill(child, SIGKILL);
    ::kill(main, SIGKILL);
    exitCode(main);
    for (pid_t child : children) reap(child);
    if (dbms_ == Dbms::PostgreSQL) removeSharedMemoryOf(data_);
    main_ = -1;
    frozen_ = false;
}

void VictimServer::freeze() {
    std::lock_guard lock(serverMutex());
    if (main_ <= 0 || frozen_) return;
    ::kill(main_, SIGSTOP);
    for (pid_t child : descendants(main_)) ::kill(child, SIGSTOP);
    frozen_ = true;
}

void VictimServer::thaw() {
    std::lock_guard lock(serverMutex());
    if (main_ <= 0 || !frozen_) return;
    for (pid_t child : descendants(main_)) ::kill(child, SIGCONT);
    ::kill(main_, SIGCONT);
    frozen_ = false;
}

Source VictimServer::source() const {
    return Source{label(), dbms_, dsn_.c_str(), [this] { return login(); }};
}

std::string VictimServer::logTail() const { return tail(fs::path(dir_) / "server.log"); }

::testing::AssertionResult VictimServer::endSession(odbc::Connection& connection) const {
    const bool pg = dbms_ == Dbms::PostgreSQL;
    std::optional<std::string> session;
    {
        odbc::Statement s(connection);
        const odbc::Result r = s.execDirect(pg ? "SELECT pg_backend_pid()" : "SELECT CONNECTION_ID()");
        if (!r.ok()) return ::testing::AssertionFailure() << "the session's number: " << r.describe();
        if (s.fetch().ok()) s.getText(1, session);
    }
    if (!session || session->empty()) return ::testing::AssertionFailure() << "no session number";
    ::testing::AssertionResult ended =
        exec(source(), {QString::fromStdString(pg ? "SELECT pg_terminate_backend(" + *session + ")" : "KILL " + *session)});
    if (!ended) return ended;
    const std::string still = pg ? "SELECT count(*) FROM pg_stat_activity WHERE pid = " + *session
                                 : "SELECT count(*) FROM information_schema.processlist WHERE id = " + *session;
    if (!waitFor([&] { return query(source(), QString::fromStdString(still)) == QStringList{"0"}; }, std::chrono::seconds(10)))
        return ::testing::AssertionFailure() << "session " << *session << " did not end";
    return ::testing::AssertionSuccess();
}

Watchdog::Watchdog(VictimServer& server, std::chrono::milliseconds limit) : server_(server) {
    thread_ = std::thread([this, limit] {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, limit, [this] { return disarmed_; })) return;
        fired_ = true;
        lock.unlock();
        server_.thaw();
        server_.kill();
    });
}

Watchdog::~Watchdog() {
    disarm();
    thread_.join();
}

void Watchdog::disarm() {
    std::lock_guard lock(mutex_);
    disarmed_ = true;
    wake_.notify_all();
}

int acceptQueue(int port) {
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        // For a listener the receive queue counts the connections waiting to be accepted.
        if (local == wanted && state == "0A") return static_cast<int>(std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16));
    }
    return 0;
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

Relay::Relay(VictimServer& server, Rule rule) : server_(server), rule_(std::move(rule)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int pipeFds[2];
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("the relay cannot listen");
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    port_ = ntohs(address.sin_port);
    dsn_ = std::string("Relay ") + server.label() + " " + std::to_string(port_);
    scopedDsn_ = std::make_unique<testenv::ScopedDsn>(dsn_, server.dsnKeys(port_));
    thread_ = std::thread([this] { run(); });
}

Relay::~Relay() {
    const char stop = 1;
    [[maybe_unused]] const ssize_t written = write(wakeWrite_, &stop, 1);
    thread_.join();
    close(listener_);
    close(wakeRead_);
    close(wakeWrite_);
}

void Relay::arm(Rule rule) {
    std::lock_guard lock(ruleMutex_);
    rule_ = std::move(rule);
    fired_ = false;
}

std::string Relay::clientBytes() const {
    std::lock_guard lock(bytesMutex_);
    return clientBytes_;
}

void Relay::run() {
    struct Pair {
        int client = -1;
        int upstream = -1;
        bool serverSpoke = false;
        std::string recent;  // the end of the last client data, for a text split across reads
        // Set once the client sent the text of a rule that waits for so many bytes of the answer.
        std::optional<std::size_t> answerLeft;
        std::string heldBack;  // the rest of the answer a frozen server had sent, passed on at the thaw
        // The server was killed at a byte of its answer: what it had sent beyond it, still in this
        // side's socket, never reaches the client (on a busy machine that can be the whole result).
        bool deaf = false;
        // Frozen at a byte of its answer: what was already on its way waits for the thaw too.
        bool holdingBack = false;
    };
    std::vector<Pair> pairs;
    const auto sendAll = [](int fd, const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    };
    std::vector<char> buffer(64 * 1024);
    const auto act = [this](Relay::Action action) {
        fired_ = true;
        if (action == Action::Kill)
            server_.kill();
        else if (action == Action::Freeze)
            server_.freeze();
    };
    for (;;) {
        std::vector<pollfd> fds{{wakeRead_, POLLIN, 0}, {listener_, POLLIN, 0}};
        bool holding = false;
        for (Pair& p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.upstream, POLLIN, 0});
            if (!p.heldBack.empty() && !server_.frozen()) {
                sendAll(p.client, p.heldBack.data(), p.heldBack.size());
                p.heldBack.clear();
            }
            holding = holding || !p.heldBack.empty();
        }
        if (poll(fds.data(), fds.size(), holding ? 20 : -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;
        // Read after the wait: arm() may have come during it.
        Rule rule;
        {
            std::lock_guard lock(ruleMutex_);
            rule = rule_;
        }
        // A pair accepted below was not polled: it has no entry in fds until the next turn.
        const std::size_t polled = pairs.size();
        if (fds[1].revents & POLLIN) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int upstream = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                to.sin_port = htons(static_cast<uint16_t>(server_.port()));
                if (upstream >= 0 && connect(upstream, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
                    pairs.push_back({client, upstream, false, {}, std::nullopt, {}, false, false});
                } else {
                    close(client);
                    if (upstream >= 0) close(upstream);
                }
            }
        }
        std::vector<bool> closing(pairs.size(), false);
        for (std::size_t i = 0; i < polled; ++i) {
            Pair& p = pairs[i];
            const pollfd& fromClient = fds[2 + 2 * i];
            const pollfd& fromServer = fds[3 + 2 * i];
            if (fromServer.revents) {
                const ssize_t n = recv(p.upstream, buffer.data(), buffer.size(), 0);
                if (n <= 0) {
                    closing[i] = true;
                    continue;
                }
                if (p.deaf) continue;
                if (p.holdingBack && server_.frozen()) {
                    p.heldBack.append(buffer.data(), static_cast<std::size_t>(n));
                    continue;
                }
                std::size_t pass = static_cast<std::size_t>(n);
                bool actNow = false;
                if (p.answerLeft && !fired_) {
                    actNow = pass >= *p.answerLeft;
                    pass = std::min(pass, *p.answerLeft);
                    *p.answerLeft -= pass;
                }
                if (!sendAll(p.client, buffer.data(), pass)) {
                    closing[i] = true;
                    continue;
                }
                p.serverSpoke = true;
                if (actNow) {
                    p.answerLeft.reset();
                    act(rule.action);
                    if (rule.action == Action::Cut) {
                        closing[i] = true;
                        continue;
                    }
                    p.deaf = rule.action == Action::Kill;
                    // Held back: the client sees the answer end where the fault struck.
                    if (rule.action == Action::Freeze) {
                        p.heldBack.assign(buffer.data() + pass, static_cast<std::size_t>(n) - pass);
                        p.holdingBack = true;
                    }
                }
            }
            if (fromClient.revents) {
                const ssize_t n = recv(p.client, buffer.data(), buffer.size(), 0);
                if (n <= 0) {
                    closing[i] = true;
                    continue;
                }
                const std::string data(buffer.data(), static_cast<std::size_t>(n));
                {
                    std::lock_guard lock(bytesMutex_);
                    clientBytes_ += data;
                }
                const std::string seen = p.recent + data;
                const std::size_t keep = rule.clientSends.size();
                p.recent = seen.size() > keep ? seen.substr(seen.size() - keep) : seen;
                const bool matches = !fired_ && !p.answerLeft && (!rule.afterServerSpoke || p.serverSpoke) &&
                                     (rule.clientSends.empty() || seen.find(rule.clientSends) != std::string::npos);
                if (matches && rule.serverSends > 0) {
                    p.answerLeft = rule.serverSends;
                } else if (matches) {
                    act(rule.action);
                    // The text never reaches the server; its end reaches the client as the
                    // server's sockets close.
                    if (rule.action == Action::Kill) continue;
                    if (rule.action == Action::Cut) {
                        closing[i] = true;
                        continue;
                    }
                }
                if (!sendAll(p.upstream, data.data(), data.size())) closing[i] = true;
            }
        }
        for (std::size_t i = pairs.size(); i-- > 0;) {
            if (!closing[i]) continue;
            close(pairs[i].client);
            close(pairs[i].upstream);
            pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (const Pair& p : pairs) {
        close(p.client);
        close(p.upstream);
    }
}

}  // namespace faults
