// Row and item states of the edit overlay, and what a save leaves behind.
#include <gtest/gtest.h>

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

}  // namespace
