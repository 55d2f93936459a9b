// Row and item states of the edit overlay, and what a save leaves behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grid/memory_budget.h"
#include "grid/row_buffer.h"

namespace {

using grid::RowBuffer;
using grid::RowStatus;

// Two retrieved rows of two columns: ("1", NULL) and ("2", "").
RowBuffer twoRows() {
    RowBuffer rows;
    rows.reset(2);
    grid::BlockWriter writer(64);
    const grid::CellRef first[] = {{"1", 1, false}, {}};
    const grid::CellRef second[] = {{"2", 1, false}, {"", 0, false}};
    writer.writeRow(first, 2);
    writer.writeRow(second, 2);
    for (grid::PackedBlock& b : writer.takeFull()) rows.store().append(std::move(b));
    rows.store().append(writer.takeCurrent());
    rows.showRetrieved(2);
    return rows;
}

TEST(RowBuffer, KeepsNullApartFromEmptyText) {
    RowBuffer rows = twoRows();
    EXPECT_EQ(rows.current(0, 1), std::nullopt);
    EXPECT_EQ(rows.current(1, 1), grid::Value(""));
    EXPECT_EQ(rows.current(1, 0), grid::Value("2"));
}

TEST(RowBuffer, TracksRowAndItemStatesWithOriginals) {
    RowBuffer rows = twoRows();
    EXPECT_EQ(rows.status(0), RowStatus::NotModified);
    EXPECT_TRUE(rows.setValue(0, 1, grid::Value("x")));
    EXPECT_EQ(rows.status(0), RowStatus::DataModified);
    EXPECT_TRUE(rows.modified(0, 1));
    EXPECT_FALSE(rows.modified(0, 0));
    EXPECT_EQ(rows.original(0, 1), std::nullopt);
    // Typing the original value back undoes the change.
    EXPECT_TRUE(rows.setValue(0, 1, std::nullopt));
    EXPECT_EQ(rows.status(0), RowStatus::NotModified);
    EXPECT_FALSE(rows.setValue(1, 1, grid::Value("")));  // the same value is no change

    const std::size_t at = rows.insertRow(rows.rowCount());
    const RowBuffer::RowId added = rows.idAt(at);
    EXPECT_EQ(rows.status(added), RowStatus::New);
    EXPECT_FALSE(rows.hasChanges());  // a new row nobody typed into is no change
    rows.setValue(added, 0, grid::Value("3"));
    EXPECT_EQ(rows.status(added), RowStatus::NewModified);
    EXPECT_TRUE(rows.hasChanges());
}

TEST(RowBuffer, SavedValuesBecomeTheOriginalsAndDeletedRowsGo) {
    RowBuffer rows = twoRows();
    rows.setValue(0, 1, grid::Value("x"));
    const RowBuffer::RowId added = rows.idAt(rows.insertRow(2));
    rows.setValue(added, 0, grid::Value("3"));
    const RowBuffer::RowId untouched = rows.idAt(rows.insertRow(3));
    rows.deleteRow(1);
    ASSERT_EQ(rows.deleted().size(), 1u);
    rows.acceptSaved();
    EXPECT_TRUE(rows.deleted().empty());
    EXPECT_EQ(rows.status(0), RowStatus::NotModified);
    EXPECT_EQ(rows.original(0, 1), grid::Value("x"));
    EXPECT_EQ(rows.status(added), RowStatus::NotModified);
    EXPECT_EQ(rows.original(added, 0), grid::Value("3"));
    EXPECT_EQ(rows.original(added, 1), std::nullopt);
    EXPECT_EQ(rows.status(untouched), RowStatus::New);
    EXPECT_FALSE(rows.hasChanges());
    // A saved new row that is deleted again is deleted in the table.
    rows.deleteRow(1);
    EXPECT_EQ(rows.deleted().size(), 1u);
    // An unsaved new row that is deleted simply goes.
    rows.deleteRow(rows.rowCount() - 1);
    EXPECT_EQ(rows.deleted().size(), 1u);
}

TEST(RowStore, HoldsValuesOfAnySizeAcrossBlocks) {
    grid::RowStore store;
    grid::BlockWriter writer(32);
    const std::string big(100000, 'z');
    for (int i = 0; i < 50; ++i) {
        const std::string n = std::to_string(i);
        const grid::CellRef row[] = {{n.data(), n.size(), false}, {big.data(), i == 7 ? big.size() : 3, false}, {}};
        writer.writeRow(row, 3);
    }
    for (grid::PackedBlock& b : writer.takeFull()) store.append(std::move(b));
    store.append(writer.takeCurrent());
    ASSERT_EQ(store.rowCount(), 50u);
    std::string_view v;
    ASSERT_TRUE(store.cell(49, 0, v));
    EXPECT_EQ(v, "49");
    ASSERT_TRUE(store.cell(7, 1, v));
    EXPECT_EQ(v.size(), big.size());
    EXPECT_FALSE(store.cell(7, 2, v));
    store.truncate(10);
    EXPECT_EQ(store.rowCount(), 10u);
}

// Rows packed in place, as the retriever packs bound buffers, read back as rows given as cells:
// every short length (copied in fixed-size pieces that overlap), lengths on each side of where a
// cell's length takes another byte, and NULL beside empty text. No two neighbouring bytes are
// alike, so a piece copied from or to the wrong place shows.
TEST(RowStore, RowsPackedInPlaceReadBackAsRowsOfCells) {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 40; ++n) lengths.push_back(n);
    for (const std::size_t n : {63, 64, 65, 126, 127, 128, 16382, 16383, 16384, 70000}) lengths.push_back(n);
    std::string bytes(70000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(1 + i % 251);
    grid::RowStore store;
    grid::BlockWriter writer(4096);
    for (const std::size_t length : lengths) {
        const grid::CellRef cells[] = {{bytes.data(), length, false}, {}, {"x", 1, false}};
        ASSERT_TRUE(writer.writeRow(cells, 3));
        std::size_t need = 0;
        for (const grid::CellRef& c : cells) need += c.null ? 1 : grid::BlockWriter::cellBytes(c.length);
        char* p = writer.rowSpace(need);
        ASSERT_NE(p, nullptr);
        char* const start = p;
        for (const grid::CellRef& c : cells) p = c.null ? grid::BlockWriter::putNull(p) : grid::BlockWriter::putCell(p, c.data, c.length);
        ASSERT_EQ(static_cast<std::size_t>(p - start), need) << length;
        writer.rowWritten(need);
    }
    for (grid::PackedBlock& b : writer.takeFull()) store.append(std::move(b));
    store.append(writer.takeCurrent());
    ASSERT_EQ(store.rowCount(), 2 * lengths.size());
    for (std::size_t row = 0; row < store.rowCount(); ++row) {
        const std::size_t length = lengths[row / 2];
        std::string_view v;
        ASSERT_TRUE(store.cell(row, 0, v)) << row;
        EXPECT_EQ(v, std::string_view(bytes.data(), length)) << row;
        EXPECT_FALSE(store.cell(row, 1, v)) << row;
        ASSERT_TRUE(store.cell(row, 2, v)) << row;
        EXPECT_EQ(v, "x") << row;
    }
}

// A chunk handed over in pieces while the writer fills it on: every row keeps its bytes, the store
// counts each chunk once, and nothing stays counted in the budget once store and writer are gone.
TEST(RowStore, KeepsEveryRowOfChunksHandedOverInPieces) {
    struct Case {
        const char* name;
        std::size_t blockBytes;
        int rows;
        int takeEvery;  // rows between hand-overs of the rows written so far; 0: at the end only
        std::size_t limit;
    };
    const std::size_t none = static_cast<std::size_t>(-1);
    const Case cases[] = {
        {"whole chunks", 4096, 20000, 0, none},
        {"a piece per row", 4096, 3000, 1, none},
        {"pieces of a row array", 256 * 1024, 50000, 1000, none},
        {"pieces crossing chunks", 1000, 20000, 37, none},
        {"past the index's first page", 256 * 1024, 3 * 8192 + 5, 500, none},
        {"stopped at a limit", 16 * 1024, 100000, 1000, 512 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = grid::MemoryBudget::program().held();
        int written = 0;
        {
            grid::RowStore store;
            {
                grid::BlockWriter writer(c.blockBytes, c.limit == none ? none : before + c.limit);
                auto handOver = [&] {
                    for (grid::PackedBlock& b : writer.takeFull()) store.append(std::move(b));
                    if (writer.rows() > 0) store.append(writer.takeCurrent());
                };
                for (int i = 0; i < c.rows; ++i) {
                    const std::string id = std::to_string(i), label(static_cast<std::size_t>(i % 90), 'a' + i % 26);
                    const grid::CellRef row[] = {{id.data(), id.size(), false}, {label.data(), label.size(), false}, {}};
                    if (!writer.writeRow(row, 3)) break;
                    ++written;
                    if (c.takeEvery && written % c.takeEvery == 0) handOver();
                }
                handOver();
                EXPECT_EQ(writer.limitReached(), c.limit != none);
            }
            ASSERT_EQ(store.rowCount(), static_cast<std::size_t>(written));
            if (c.limit == none) {
                EXPECT_EQ(written, c.rows);
            }
            for (int i = 0; i < written; ++i) {
                std::string_view id, label;
                ASSERT_TRUE(store.cell(static_cast<std::size_t>(i), 0, id)) << i;
                ASSERT_TRUE(store.cell(static_cast<std::size_t>(i), 1, label)) << i;
                ASSERT_EQ(id, std::to_string(i));
                ASSERT_EQ(label, std::string(static_cast<std::size_t>(i % 90), 'a' + i % 26)) << "at row " << i;
                ASSERT_FALSE(store.cell(static_cast<std::size_t>(i), 2, id));
            }
            // Held: the chunks and the index, no more than the budget counts for them.
            EXPECT_GT(store.bytesHeld(), 0u);
            EXPECT_LE(store.bytesHeld(), grid::MemoryBudget::program().held() - before);
            if (c.limit != none) {
                EXPECT_LE(grid::MemoryBudget::program().held() - before, c.limit);
                EXPECT_GT(store.bytesHeld(), c.limit / 2);
            }
        }
        EXPECT_EQ(grid::MemoryBudget::program().held(), before);
    }
}

// Spares made ahead by another thread change nothing a writer leaves: the same rows, in the same
// chunks, counted in the budget as the writer's own, stopped at the same row at a limit, and nothing
// left counted when writer, spares and store are gone.
TEST(RowStore, ChunksMadeAheadAreCountedAsTheWritersOwn) {
    struct Case {
        const char* name;
        std::size_t blockBytes;
        int rows;
        std::size_t limit;
    };
    const std::size_t none = static_cast<std::size_t>(-1);
    const Case cases[] = {
        {"to the end", 256 * 1024, 60000, none},
        {"small chunks", 16 * 1024, 20000, none},
        {"stopped at a limit", 16 * 1024, 100000, 512 * 1024},
        {"stopped at a limit in full-size chunks", 64 * 1024, 100000, 1024 * 1024},
    };
    struct Left {
        int written = 0;
        bool limitReached = false;
        std::size_t held = 0;       // counted while the store holds the rows
        std::size_t storeHeld = 0;  // the store's own figure
        std::vector<std::string> labels;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = grid::MemoryBudget::program().held();
        const auto write = [&](bool ahead) {
            Left left;
            grid::SpareChunks spares(c.blockBytes);
            {
                grid::RowStore store;
                {
                    grid::BlockWriter writer(c.blockBytes, c.limit == none ? none : before + c.limit, ahead ? &spares : nullptr);
                    const auto handOver = [&] {
                        for (grid::PackedBlock& b : writer.takeFull()) store.append(std::move(b));
                        if (writer.rows() > 0) store.append(writer.takeCurrent());
                        if (ahead) spares.fill(c.limit == none ? none : before + c.limit);
                    };
                    for (int i = 0; i < c.rows; ++i) {
                        const std::string label = "label " + std::to_string(i * 7919);
                        const grid::CellRef row[] = {{label.data(), label.size(), false}, {}};
                        if (!writer.writeRow(row, 2)) break;
                        ++left.written;
                        if (left.written % 500 == 0) handOver();
                    }
                    handOver();
                    left.limitReached = writer.limitReached();
                }
                left.held = grid::MemoryBudget::program().held() - before;
                left.storeHeld = store.bytesHeld();
                for (std::size_t r = 0; r < store.rowCount(); ++r) {
                    std::string_view v;
                    EXPECT_TRUE(store.cell(r, 0, v));
                    left.labels.emplace_back(v);
                }
            }
            spares.close();
            EXPECT_EQ(grid::MemoryBudget::program().held(), before);
            return left;
        };
        const Left own = write(false), ahead = write(true);
        EXPECT_EQ(ahead.written, own.written);
        EXPECT_EQ(ahead.limitReached, own.limitReached);
        EXPECT_EQ(own.limitReached, c.limit != none);
        EXPECT_EQ(ahead.held, own.held);
        EXPECT_EQ(ahead.storeHeld, own.storeHeld);
        EXPECT_EQ(ahead.labels, own.labels);
        EXPECT_EQ(static_cast<int>(own.labels.size()), own.written);
    }
}

// Spares are made once the writer wants them, up to a few, not counted until a writer takes one,
// not where the budget could not count them, and never after the end.
TEST(RowStore, SparesAreMadeOnlyWhileTheyCanBeUsed) {
    const std::size_t none = static_cast<std::size_t>(-1);
    const std::size_t before = grid::MemoryBudget::program().held();
    const std::size_t bytes = 64 * 1024;
    const auto count = [&](grid::SpareChunks& spares) {
        std::vector<std::shared_ptr<grid::RowChunk>> taken;
        while (auto chunk = spares.take()) {
            EXPECT_EQ(chunk->capacity(), bytes);
            EXPECT_EQ(chunk->charged(), 0u);
            taken.push_back(std::move(chunk));
        }
        return taken.size();
    };
    grid::SpareChunks spares(bytes);
    spares.fill(none);
    EXPECT_EQ(count(spares), 0u) << "made before the writer wanted any";
    spares.want();
    spares.fill(before + bytes - 1);
    EXPECT_EQ(count(spares), 0u) << "made where the budget has no room for one";
    spares.fill(none);
    spares.fill(none);
    const std::size_t made = count(spares);
    EXPECT_GE(made, 2u);
    EXPECT_LE(made, 8u);
    EXPECT_EQ(grid::MemoryBudget::program().held(), before);
    spares.fill(none);
    spares.close();
    EXPECT_EQ(count(spares), 0u) << "kept past the end";
    spares.fill(none);
    EXPECT_EQ(count(spares), 0u) << "made past the end";
    EXPECT_EQ(grid::MemoryBudget::program().held(), before);
}

}  // namespace

// Steps of the undo record: what one step holds, and the rows each leaves.
TEST(RowBuffer, UndoTakesBackWholeStepsInTheirOrder) {
    struct Case {
        const char* name;
        void (*change)(RowBuffer&);
        int steps;
    };
    const Case cases[] = {
        {"nothing in a step", [](RowBuffer& r) { r.beginStep(); r.endStep(); }, 0},
        {"a value set to what it is", [](RowBuffer& r) { r.setValue(1, 1, grid::Value("")); }, 0},
        {"two values, two steps",
         [](RowBuffer& r) {
             r.setValue(0, 0, grid::Value("9"));
             r.setValue(1, 1, std::nullopt);
         },
         2},
        {"nested steps are one",
         [](RowBuffer& r) {
             r.beginStep();
             r.setValue(0, 0, grid::Value("9"));
             r.beginStep();
             r.deleteRow(1);
             r.endStep();
             r.insertRow(0);
             r.endStep();
         },
         1},
        {"a new row typed into, then deleted",
         [](RowBuffer& r) {
             const RowBuffer::RowId id = r.idAt(r.insertRow(1));
             r.setValue(id, 0, grid::Value("3"));
             r.deleteRow(1);
         },
         3},
        {"an edited row deleted in a step",
         [](RowBuffer& r) {
             r.setValue(1, 0, grid::Value("8"));
             r.beginStep();
             r.deleteRow(1);
             r.deleteRow(0);
             r.endStep();
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowBuffer rows = twoRows();
        c.change(rows);
        int steps = 0;
        // Each step taken back brings the rows nearer the retrieved ones, the last exactly to them.
        while (rows.canUndo()) {
            RowBuffer::UndoStep step = rows.takeLastStep();
            for (auto it = step.rbegin(); it != step.rend(); ++it) rows.undoAction(*it);
            ++steps;
        }
        EXPECT_EQ(steps, c.steps);
        ASSERT_EQ(rows.order(), (std::vector<RowBuffer::RowId>{0, 1}));
        EXPECT_EQ(rows.current(0, 0), grid::Value("1"));
        EXPECT_EQ(rows.current(0, 1), std::nullopt);
        EXPECT_EQ(rows.current(1, 0), grid::Value("2"));
        EXPECT_EQ(rows.current(1, 1), grid::Value(""));
        EXPECT_FALSE(rows.hasChanges());
        EXPECT_TRUE(rows.deleted().empty());
    }
}

TEST(RowBuffer, UndoBringsBackADeletedNewRowWithItsValuesAndASaveEndsTheRecord) {
    RowBuffer rows = twoRows();
    const RowBuffer::RowId id = rows.idAt(rows.insertRow(1));
    rows.setValue(id, 0, grid::Value("3"));
    rows.deleteRow(1);
    ASSERT_EQ(rows.rowCount(), 2u);
    RowBuffer::UndoStep step = rows.takeLastStep();
    for (auto it = step.rbegin(); it != step.rend(); ++it) rows.undoAction(*it);
    ASSERT_EQ(rows.rowCount(), 3u);
    EXPECT_EQ(rows.idAt(1), id);
    EXPECT_EQ(rows.current(id, 0), grid::Value("3"));
    EXPECT_EQ(rows.status(id), RowStatus::NewModified);
    rows.acceptSaved();
    EXPECT_FALSE(rows.canUndo());
    rows.setValue(0, 0, grid::Value("7"));
    rows.undoAll();
    EXPECT_EQ(rows.current(0, 0), grid::Value("1"));
    EXPECT_EQ(rows.current(id, 0), grid::Value("3")) << "what was saved stays";
    EXPECT_FALSE(rows.hasChanges());
}
