// The grid's own form of copied cells (parseCells), which any program may put on the clipboard under
// its name: no input crashes it, a block it takes is written back to the very same bytes, and the
// block is taken only with the text it was written from (ownCells).
#include "fuzz_support.h"

#include <QByteArray>

#include "grid/grid_clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<grid::CellBlock> block = grid::parseCells(bytes);
    if (!block) return 0;
    FUZZ_CHECK(grid::toCells(*block) == bytes);
    const QString text = grid::toTabSeparated(*block);
    FUZZ_CHECK(grid::ownCells(bytes, text) == block);
    FUZZ_CHECK(!grid::ownCells(bytes, text + QLatin1Char('x')));
    return 0;
}
