#pragma once

#include "grid_fixture.h"

namespace gridtest {

// A grid test that saves: rows found by the value of their first column, never by position
// (PostgreSQL moves an updated row), and the table read on a connection of the test's own.
class SaveTest : public GridTest {
protected:
    Dbms dbms() const { return source().dbms; }
    const char* pick(const char* sqliteText, const char* postgresText, const char* mariaText) const {
        return dbms() == Dbms::SQLite ? sqliteText : dbms() == Dbms::PostgreSQL ? postgresText : mariaText;
    }
    // The grid row whose first column holds key; 0 when none does.
    long rowOf(const QString& key) const {
        for (long r = 1; r <= grid->RowCount(); ++r)
            if (grid->GetItem(r, 1) == key) return r;
        return 0;
    }
    QString count(const QString& table, const QString& where) {
        const QStringList rows = query(source(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where));
        return rows.value(0);
    }
    // Every row of the table, "|"-joined, sorted.
    QStringList table(const QString& t) {
        QStringList rows = query(source(), QStringLiteral("SELECT * FROM %1").arg(t));
        rows.sort();
        return rows;
    }
    // Each grid row "|"-joined, sorted: the grid as it stands, keyed by value.
    QStringList gridRows() const {
        QStringList rows;
        for (long r = 1; r <= grid->RowCount(); ++r) {
            QStringList values;
            for (int c = 1; c <= static_cast<int>(grid->definition()->columns.size()); ++c) values << column(static_cast<int>(r), c);
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
        return rows;
    }
};

}  // namespace gridtest
