#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "source.h"

namespace odbc {
class Connection;
}

namespace faults {

// A database server that belongs to this test process alone, so that it can be killed, frozen and
// started again while the shared test servers serve everyone else. Its data directory is a copy of a
// template made once per machine (the first process to need one makes it under a lock, the others
// wait), which keeps a start well under a second. The server runs as a child of this process; it is
// killed with the process, and a directory left by a process that died anyway is cleared by the
// next one, with whatever still runs in it.
class VictimServer {
public:
    explicit VictimServer(Dbms dbms);
    ~VictimServer();
    VictimServer(const VictimServer&) = delete;
    VictimServer& operator=(const VictimServer&) = delete;

    Dbms dbms() const { return dbms_; }
    const char* label() const { return dbms_ == Dbms::PostgreSQL ? "PostgreSQL" : "MariaDB"; }
    int port() const { return port_; }
    // A DSN of the private odbc.ini that reaches this server, and its login.
    const std::string& dsn() const { return dsn_; }
    testenv::Login login() const;
    // "DSN=...;UID=...;PWD=...;" as the transaction object's Connectstring takes it.
    std::string connectString() const;
    // Keys for a DSN that reaches this server's kind of driver on another port.
    std::vector<std::pair<std::string, std::string>> dsnKeys(int port) const;

    // Starts the server (again) on its data directory and waits until it takes logins. False, with
    // the end of its log in a test failure, when it does not.
    bool start();
    // SIGKILL to every process of the server; returns once they are gone.
    void kill();
    void freeze();
    void thaw();
    bool running() const { return main_ > 0; }
    bool frozen() const { return frozen_; }
    // The server's processes, the first being the one this process started.
    std::vector<pid_t> processes() const;
    // The server as a data source (its DSN and the test login), for exec and query, or the program.
    Source source() const;
    std::string logTail() const;
    // The server ends the session of a client's connection (pg_terminate_backend, KILL) as an
    // administrator or a backend's restart would, and lives on; returns once the session is gone.
    // The session's number is asked through the connection itself.
    ::testing::AssertionResult endSession(odbc::Connection& connection) const;

private:
    bool launch();
    bool waitUntilReady(std::chrono::seconds limit);

    Dbms dbms_;
    std::string dir_;
    std::string data_;
    int port_ = 0;
    std::string dsn_;
    std::unique_ptr<testenv::ScopedDsn> scopedDsn_;
    std::string lastAttempt_;
    std::atomic<pid_t> main_{-1};
    std::atomic<bool> frozen_{false};
};

// Freezes the server for its scope: whatever happens in the test, it is thawed at the end.
class Frozen {
public:
    explicit Frozen(VictimServer& server) : server_(server) { server_.freeze(); }
    ~Frozen() { server_.thaw(); }
    Frozen(const Frozen&) = delete;
    Frozen& operator=(const Frozen&) = delete;

private:
    VictimServer& server_;
};

// Ends a hang: unless disarmed within the limit, thaws and kills the server so that a call waiting for
// it returns and the test can fail on fired() instead of never ending.
class Watchdog {
public:
    Watchdog(VictimServer& server, std::chrono::milliseconds limit);
    ~Watchdog();
    void disarm();
    bool fired() const { return fired_; }

private:
    VictimServer& server_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool disarmed_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

// Connections waiting in the accept queue of the loopback listener on port (kernel-completed
// handshakes nobody has accepted yet).
int acceptQueue(int port);

// Polls until done() or the limit; true when done() came true.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);

// A TCP relay in front of a victim server that acts on the server the moment the client sends a given
// text, before that text reaches the server: a fault at a chosen step of the conversation, every time.
class Relay {
public:
    // Cut ends that client's connection, as a network cut would; the server lives on.
    enum class Action { Kill, Freeze, Cut };
    struct Rule {
        // Fires on the first client data holding this text (any data when empty) ...
        std::string clientSends;
        // ... once the server has said something, when set.
        bool afterServerSpoke = false;
        Action action = Action::Kill;
        // When set, acts only once the server has answered that data with this many bytes (the rest
        // of its answer is held back): a fault halfway through a result.
        std::size_t serverSends = 0;
    };

    Relay(VictimServer& server, Rule rule);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    int port() const { return port_; }
    // A DSN of the private odbc.ini that reaches the server through the relay.
    const std::string& dsn() const { return dsn_; }
    bool fired() const { return fired_; }
    // A new rule, which may fire once more.
    void arm(Rule rule);
    // Everything the clients sent, for finding a text to act on.
    std::string clientBytes() const;

private:
    void run();

    VictimServer& server_;
    mutable std::mutex ruleMutex_;
    Rule rule_;
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int port_ = 0;
    std::string dsn_;
    std::unique_ptr<testenv::ScopedDsn> scopedDsn_;
    std::atomic<bool> fired_{false};
    mutable std::mutex bytesMutex_;
    std::string clientBytes_;
    std::thread thread_;
};

}  // namespace faults
