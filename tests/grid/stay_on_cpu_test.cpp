// The retrieval worker keeps to one CPU while that CPU has time for it, and leaves the masks of the
// program's other threads as they were.
#include <sched.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <thread>

#include "grid/stay_on_cpu.h"
#include "grid_fixture.h"

namespace gridtest {
namespace {

cpu_set_t ownMask() {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return set;
}

bool processMayUseSeveralCpus() {
    const cpu_set_t set = ownMask();
    return CPU_COUNT(&set) > 1;
}

void busyFor(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    volatile unsigned sink = 0;
    while (std::chrono::steady_clock::now() < until) sink = sink + 1;
}

// Pinned where it runs; a thread that takes its CPU makes it let go; with the CPU free again it is
// pinned once more. Only its own mask ever changes.
TEST(StayOnCpu, KeepsItsThreadOnOneCpuUntilAnotherThreadTakesThatCpu) {
    if (!processMayUseSeveralCpus()) GTEST_SKIP() << "this process may run on one CPU only";
    const cpu_set_t before = ownMask();
    bool pinnedAtStart = false, releasedUnderLoad = false, wholeMaskBack = false, pinnedAgain = false;
    std::thread([&] {
        grid::StayOnCpu stay;
        stay.checkEveryCall();
        const cpu_set_t pinned = ownMask();
        pinnedAtStart = stay.pinned() && CPU_COUNT(&pinned) == 1;
        int cpu = -1;
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &pinned)) cpu = c;
        std::atomic<bool> spin{true};
        std::thread rival([&] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
            volatile unsigned sink = 0;
            while (spin.load(std::memory_order_relaxed)) sink = sink + 1;
        });
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             stay.pinned() && std::chrono::steady_clock::now() < until;) {
            busyFor(std::chrono::milliseconds(3));
            stay.fetched(1000);
        }
        releasedUnderLoad = !stay.pinned();
        const cpu_set_t released = ownMask();
        wholeMaskBack = CPU_EQUAL(&released, &before);
        spin = false;
        rival.join();
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             !stay.pinned() && std::chrono::steady_clock::now() < until;) {
            busyFor(std::chrono::milliseconds(3));
            stay.fetched(1000);
        }
        const cpu_set_t again = ownMask();
        pinnedAgain = stay.pinned() && CPU_COUNT(&again) == 1;
    }).join();
    EXPECT_TRUE(pinnedAtStart);
    EXPECT_TRUE(releasedUnderLoad);
    EXPECT_TRUE(wholeMaskBack);
    EXPECT_TRUE(pinnedAgain);
    const cpu_set_t after = ownMask();
    EXPECT_TRUE(CPU_EQUAL(&after, &before)) << "the calling thread's mask changed";
}

// The CPUs a thread of this process named name may run on, as the kernel lists them; empty when
// there is no such thread.
QString allowedCpusOf(const QString& name) {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || QString::fromUtf8(comm.readAll()).trimmed() != name) continue;
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Cpus_allowed_list:")) return QString::fromUtf8(line.mid(18)).trimmed();
    }
    return {};
}

class WorkerCpu : public GridTest {};

// Looked at from the GUI thread as the first row arrives, held there until the worker has filled
// the queue and waits for room (it is still running then): the worker has one CPU, the GUI thread
// all of its own, and the rows are all there.
TEST_P(WorkerCpu, TheWorkerRunsOnOneCpuAndTheGuiThreadKeepsItsMask) {
    if (!processMayUseSeveralCpus()) GTEST_SKIP() << "this process may run on one CPU only";
    const cpu_set_t before = ownMask();
    // More than the worker's queue holds (64 blocks of 256 KB): it is still there, waiting for room.
    const QString t = unique(QStringLiteral("g_cpu"));
    createTable(t, QStringLiteral("id INTEGER PRIMARY KEY, label VARCHAR(200)"),
                {QStringLiteral("INSERT INTO %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < 200000) SELECT i, '%2' FROM n")
                     .arg(t, QString(120, QLatin1Char('x')))});
    define(QStringLiteral("SELECT id, label FROM %1").arg(t));
    QStringList seen;
    const auto onRow = QObject::connect(grid.get(), &grid::DataGrid::retrieverow, [&](long row) {
        if (row == 1) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (row == 1 || row % 20000 == 0) seen << allowedCpusOf(QStringLiteral("grid retrieve"));
    });
    EXPECT_EQ(grid->Retrieve(), 200000);
    QObject::disconnect(onRow);
    int single = 0;
    for (const QString& cpus : seen)
        if (!cpus.isEmpty() && !cpus.contains(QLatin1Char(',')) && !cpus.contains(QLatin1Char('-'))) ++single;
    EXPECT_GT(single, 0) << seen.join(QStringLiteral("; ")).toStdString();
    const cpu_set_t after = ownMask();
    EXPECT_TRUE(CPU_EQUAL(&after, &before)) << "the GUI thread's mask changed";
}

// Every driver's rows come through the one fetch step that keeps the CPU.
INSTANTIATE_TEST_SUITE_P(Drivers, WorkerCpu, ::testing::Values(sqlite()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace gridtest
