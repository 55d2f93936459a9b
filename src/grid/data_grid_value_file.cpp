// A binary cell's bytes to a file and from one: the exact bytes, never through their hex text.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "grid/data_grid.h"
#include "grid/grid_model.h"
#include "grid/rows_view.h"
#include "runtime/dialogs.h"

namespace grid {

namespace {

const QString kSaveTitle = QStringLiteral("Save value to file");
const QString kLoadTitle = QStringLiteral("Load value from file");
const QString kAllFiles = QStringLiteral("All Files (*),*");

QString megabytes(qint64 bytes) { return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1); }

}  // namespace

bool DataGrid::currentCellIsBinary() const {
    const GridDefinition* d = definition();
    const int column = nullTarget();
    if (!d || isRetrieving() || !rowShown(currentRow_) || !validColumn(column)) return false;
    return d->columns[static_cast<std::size_t>(column - 1)].kind() == ValueKind::Binary;
}

bool DataGrid::canLoadValueFromFile() const { return currentCellIsBinary() && definition()->updatable(); }

int DataGrid::refuseValueFile(const QString& title, const QString& why) {
    errorText_ = why;
    dialogs_.messageBox({title, why, runtime::MessageIcon::StopSign, runtime::MessageButtons::Ok});
    return -1;
}

int DataGrid::SaveValueToFile() {
    if (refuseWhileRetrieving("Save value to file")) return -1;
    if (!currentCellIsBinary()) return refuseValueFile(kSaveTitle, QStringLiteral("Only the value of a binary column can be saved to a file."));
    // What is being typed into the cell is not the value yet.
    AcceptText();
    const long row = currentRow_;
    const int column = nullTarget();
    std::string_view bytes;
    const RowBuffer& buffer = rows();
    if (!validRow(row) || !buffer.value(buffer.idAt(static_cast<std::size_t>(row - 1)), static_cast<std::size_t>(column - 1), bytes))
        return refuseValueFile(kSaveTitle, QStringLiteral("The cell holds NULL: there are no bytes to save."));
    // Copied before the dialog turns the event loop, which may change the row.
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));

    QString path, file;
    const int chosen = dialogs_.saveFile({kSaveTitle, QString(), kAllFiles}, path, file);
    if (chosen == 0) return 0;
    if (chosen < 0 || path.isEmpty()) {
        errorText_ = QStringLiteral("No file was chosen to save the value to.");
        return -1;
    }
    const QString shownPath = QDir::toNativeSeparators(path);
    // Renamed over the file only when whole: a failed write leaves what was there.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
        const QString why = out.errorString();
        out.cancelWriting();
        return refuseValueFile(kSaveTitle, QStringLiteral("The file %1 could not be written: %2.").arg(shownPath, why));
    }
    errorText_.clear();
    return 1;
}

int DataGrid::LoadValueFromFile() {
    if (refuseWhileRetrieving("Load value from file")) return -1;
    if (!currentCellIsBinary())
        return refuseValueFile(kLoadTitle, QStringLiteral("Only a binary column's value can be loaded from a file."));
    if (!canLoadValueFromFile()) return refuseValueFile(kLoadTitle, QStringLiteral("The rows of this grid cannot be changed."));
    QString path, file;
    const int chosen = dialogs_.openFile({kLoadTitle, kAllFiles}, path, file);
    if (chosen == 0) return 0;
    if (chosen < 0 || path.isEmpty()) {
        errorText_ = QStringLiteral("No file was chosen to load the value from.");
        return -1;
    }
    // The dialog turned the event loop: the cell is taken as it is now.
    if (!canLoadValueFromFile()) return refuseValueFile(kLoadTitle, QStringLiteral("The current cell is no longer a binary cell that can be changed."));
    const long row = currentRow_;
    const int column = nullTarget();
    const ColumnDef& c = definition()->columns[static_cast<std::size_t>(column - 1)];
    const QString shownPath = QDir::toNativeSeparators(path);

    const QFileInfo info(path);
    if (!info.isFile()) return refuseValueFile(kLoadTitle, QStringLiteral("The file %1 is not there or is not a file.").arg(shownPath));
    // A server that keeps to its types says a fixed-size column's size truly; the long types' sizes,
    // and all of SQLite's (a BLOB is "255"), are what a driver makes up.
    const bool sized = c.typeChecked && !isLongSqlType(c.sqlType) && c.size > 0;
    const qint64 limit = sized ? static_cast<qint64>(std::min<qulonglong>(c.size, kMaxValueFileBytes)) : kMaxValueFileBytes;
    if (info.size() > limit) {
        if (limit < kMaxValueFileBytes)
            return refuseValueFile(kLoadTitle, QStringLiteral("The file %1 holds %2 bytes; column %3 takes at most %4 bytes.")
                                                   .arg(shownPath).arg(info.size()).arg(c.name).arg(limit));
        return refuseValueFile(kLoadTitle, QStringLiteral("The file %1 is too large to load: %2 MB, more than the %3 MB a cell takes.")
                                               .arg(shownPath, megabytes(info.size()), megabytes(limit)));
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return refuseValueFile(kLoadTitle, QStringLiteral("The file %1 cannot be read: %2.").arg(shownPath, in.errorString()));
    const QByteArray data = in.read(limit + 1);
    if (in.error() != QFileDevice::NoError)
        return refuseValueFile(kLoadTitle, QStringLiteral("The file %1 could not be read: %2.").arg(shownPath, in.errorString()));
    if (data.size() > limit)  // it grew since it was measured
        return refuseValueFile(kLoadTitle, QStringLiteral("The file %1 is larger than column %2 takes.").arg(shownPath, c.name));

    // The file's bytes replace what was being typed into the cell, as "Set to NULL" does.
    if (rowsView_) rowsView_->dropTypingInto(column);
    GridModel::UserEntry entry;
    entry.accepted = true;
    entry.value = std::string(data.constData(), static_cast<std::size_t>(data.size()));
    std::string_view held;
    const RowBuffer& buffer = rows();
    entry.unchanged = buffer.value(buffer.idAt(static_cast<std::size_t>(row - 1)), static_cast<std::size_t>(column - 1), held) &&
                      held == *entry.value;
    const std::shared_ptr<bool> alive = alive_;
    model_->keepUserEntry(row, column, entry, QString());
    // An itemchanged handler may have closed the grid.
    if (!*alive) return 1;
    if (rowsView_) rowsView_->reloadEditor();
    errorText_.clear();
    return 1;
}

}  // namespace grid
