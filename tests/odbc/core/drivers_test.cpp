// Behaviour every driver must show through the core: the same cases against SQLite, PostgreSQL and
// MariaDB. The server cases fail, naming scripts/servers, when the servers' logins are not set.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core_test_helpers.h"
#include "odbc/core/text.h"
#include "source.h"

namespace {

using coretest::columnTexts;
using coretest::queryValue;

struct Driver {
    const Source* source;
    char quote;
    const char* textType;
    const char* blobType;
    const char* intType;
    // What SQLSpecialColumns names as the best row id of a table keyed on its first column:
    // SQLite its rowid alias, psqlODBC nothing (it offers only xmin, as SQL_ROWVER), MariaDB the key
    // (""); nullptr for none.
    const char* bestRowId;
    // What SQLGetData reads after SQLSetPos to row 3 of a fetched array of a forward-only cursor:
    // SQLite refuses (nullptr); MariaDB Connector/ODBC still reads the first row, which is why the
    // engine does not read long values so there.
    const char* positionedLabel;
};

void PrintTo(const Driver& driver, std::ostream* out) { *out << driver.source->label; }

const Driver kDrivers[] = {
    {&sqlite(), '"', "TEXT", "BLOB", "INTEGER", "_ROWID_", nullptr},
    {&postgres(), '"', "text", "bytea", "integer", nullptr, "row 3"},
    {&mariadb(), '`', "LONGTEXT", "LONGBLOB", "INT", "", "row 1"},
};

class EveryDriver : public ::testing::TestWithParam<Driver> {
protected:
    void SetUp() override {
        login_ = GetParam().source->login();
        odbc::Result result = connection_.connect(GetParam().source->dsn, login_.uid, login_.pwd);
        ASSERT_TRUE(result.ok()) << result.describe();
    }

    std::string quoted(const std::string& name) const {
        const char q = GetParam().quote;
        return q + name + q;
    }

    ::testing::AssertionResult run(const std::vector<std::string>& statements) const {
        QStringList all;
        for (const std::string& sql : statements) all << QString::fromStdString(sql);
        return exec(*GetParam().source, all);
    }

    testenv::Login login_;
    odbc::Environment env_;
    odbc::Connection connection_{env_};
};

std::string repeated(const std::string& unit, size_t times) {
    std::string text;
    text.reserve(unit.size() * times);
    for (size_t i = 0; i < times; ++i) text += unit;
    return text;
}

struct TextCase {
    const char* label;
    std::optional<std::string> value;
};

TEST_P(EveryDriver, TextOfAnyLengthIsReadWholeAndNullDiffersFromEmpty) {
    // Lengths around the first piece (4096 units with its terminator) and a pair split across it.
    const std::vector<TextCase> cases = {
        {"NULL", std::nullopt},
        {"empty", std::string()},
        {"one unit short of a piece", repeated("a", 4094)},
        {"exactly one piece", repeated("a", 4095)},
        {"one unit over a piece", repeated("a", 4096)},
        {"surrogate pair across the piece boundary", "a" + repeated("😀", 2048)},
        {"a megabyte mixing one- to four-byte characters", repeated("aé€😀", 100000)},
    };
    const std::string table = "odbc_core_text_" + std::string(GetParam().source->label);
    ASSERT_TRUE(run({"DROP TABLE IF EXISTS " + table,
                     "CREATE TABLE " + table + " (id " + GetParam().intType + ", v " + GetParam().textType + ")"}));
    {
        // Parameters rather than literals, so the text never passes the driver manager's conversion.
        odbc::Statement insert(connection_);
        ASSERT_TRUE(insert.prepare("INSERT INTO " + table + " VALUES (?, ?)").ok());
        for (size_t i = 0; i < cases.size(); ++i) {
            SQLINTEGER id = static_cast<SQLINTEGER>(i);
            std::u16string text = odbc::toUtf16(cases[i].value.value_or(""));
            SQLLEN indicator = cases[i].value ? static_cast<SQLLEN>(text.size() * sizeof(char16_t)) : SQL_NULL_DATA;
            ASSERT_TRUE(insert.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr).ok());
            odbc::Result bound = insert.bindParameter(2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WLONGVARCHAR,
                                                      std::max<size_t>(text.size(), 1), 0, text.data(),
                                                      static_cast<SQLLEN>(text.size() * sizeof(char16_t)), &indicator);
            ASSERT_TRUE(bound.ok()) << bound.describe();
            odbc::Result executed = insert.execute();
            ASSERT_TRUE(executed.ok()) << cases[i].label << ": " << executed.describe();
        }
    }

    for (size_t i = 0; i < cases.size(); ++i) {
        odbc::Statement statement(connection_);
        ASSERT_TRUE(statement.execDirect("SELECT v FROM " + table + " WHERE id = " + std::to_string(i)).ok());
        ASSERT_TRUE(statement.fetch().ok());
        std::optional<std::string> value = "not read";
        odbc::Result read = statement.getText(1, value);
        ASSERT_TRUE(read.ok()) << cases[i].label << ": " << read.describe();
        // The cut pieces' 01004 warnings are the core's business, not the caller's.
        EXPECT_EQ(read.rc, SQL_SUCCESS) << cases[i].label << ": " << read.describe();
        ASSERT_EQ(value.has_value(), cases[i].value.has_value()) << cases[i].label;
        if (value) {
            EXPECT_EQ(value->size(), cases[i].value->size()) << cases[i].label;
            EXPECT_TRUE(*value == *cases[i].value) << cases[i].label;
        }
    }
}

TEST_P(EveryDriver, BinaryWithNulBytesIsReadWhole) {
    std::vector<unsigned char> everyByte;
    for (int i = 0; i < 40000; ++i) everyByte.push_back(static_cast<unsigned char>(i * 7));
    const std::vector<std::optional<std::vector<unsigned char>>> cases = {
        std::nullopt, std::vector<unsigned char>{}, std::vector<unsigned char>{0}, std::vector<unsigned char>{0, 0, 'a', 0},
        everyByte};
    const std::string table = "odbc_core_binary_" + std::string(GetParam().source->label);
    ASSERT_TRUE(run({"DROP TABLE IF EXISTS " + table,
                     "CREATE TABLE " + table + " (id " + GetParam().intType + ", v " + GetParam().blobType + ")"}));

    odbc::Statement insert(connection_);
    ASSERT_TRUE(insert.prepare("INSERT INTO " + table + " VALUES (?, ?)").ok());
    for (size_t i = 0; i < cases.size(); ++i) {
        SQLINTEGER id = static_cast<SQLINTEGER>(i);
        SQLLEN idIndicator = 0;
        std::vector<unsigned char> bytes = cases[i].value_or(std::vector<unsigned char>{});
        unsigned char none = 0;
        SQLLEN indicator = cases[i] ? static_cast<SQLLEN>(bytes.size()) : SQL_NULL_DATA;
        ASSERT_TRUE(insert.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &idIndicator).ok());
        odbc::Result bound = insert.bindParameter(2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                                  std::max<size_t>(bytes.size(), 1), 0,
                                                  bytes.empty() ? &none : bytes.data(),
                                                  static_cast<SQLLEN>(bytes.size()), &indicator);
        ASSERT_TRUE(bound.ok()) << bound.describe();
        odbc::Result executed = insert.execute();
        ASSERT_TRUE(executed.ok()) << "row " << i << ": " << executed.describe();
    }
    insert.free();

    for (size_t i = 0; i < cases.size(); ++i) {
        odbc::Statement statement(connection_);
        ASSERT_TRUE(statement.execDirect("SELECT v FROM " + table + " WHERE id = " + std::to_string(i)).ok());
        ASSERT_TRUE(statement.fetch().ok());
        std::optional<std::vector<unsigned char>> value;
        odbc::Result read = statement.getBinary(1, value);
        ASSERT_TRUE(read.ok()) << "row " << i << ": " << read.describe();
        EXPECT_EQ(value, cases[i]) << "row " << i;
    }
}

TEST_P(EveryDriver, NonAsciiTableAndColumnNamesComeBackWhole) {
    const std::string table = "odbc core Tabelle Ü 表 " + std::string(GetParam().source->label);
    const std::vector<std::string> columns = {"Straße", "名前", "Ωmega ëx"};
    ASSERT_TRUE(run({"DROP TABLE IF EXISTS " + quoted(table),
                     "CREATE TABLE " + quoted(table) + " (" + quoted(columns[0]) + " " + GetParam().intType +
                         " NOT NULL PRIMARY KEY, " +
                         quoted(columns[1]) + " " + GetParam().textType + ", " + quoted(columns[2]) + " " +
                         GetParam().intType + ")"}));

    odbc::Statement statement(connection_);
    odbc::Result listed = statement.tables(std::nullopt, std::nullopt, table, std::nullopt);
    ASSERT_TRUE(listed.ok()) << listed.describe();
    EXPECT_EQ(columnTexts(statement, 3), std::vector<std::string>{table});

    listed = statement.columns(std::nullopt, std::nullopt, table, std::nullopt);
    ASSERT_TRUE(listed.ok()) << listed.describe();
    EXPECT_EQ(columnTexts(statement, 4), columns);

    listed = statement.primaryKeys(std::nullopt, std::nullopt, table);
    ASSERT_TRUE(listed.ok()) << listed.describe();
    EXPECT_EQ(columnTexts(statement, 4), std::vector<std::string>{columns[0]});

    listed = statement.specialColumns(SQL_BEST_ROWID, std::nullopt, std::nullopt, table, SQL_SCOPE_SESSION, SQL_NULLABLE);
    ASSERT_TRUE(listed.ok()) << listed.describe();
    const char* rowId = GetParam().bestRowId;
    EXPECT_EQ(columnTexts(statement, 2), rowId ? std::vector<std::string>{*rowId ? rowId : columns[0]}
                                               : std::vector<std::string>{});

    ASSERT_TRUE(statement.execDirect("SELECT * FROM " + quoted(table)).ok());
    for (SQLUSMALLINT i = 1; i <= columns.size(); ++i) {
        odbc::ColumnDescription description;
        ASSERT_TRUE(statement.describeColumn(i, description).ok());
        EXPECT_EQ(description.name, columns[i - 1]);
    }
}

TEST_P(EveryDriver, PreparedStatementsRunAgainAndFetchInBlocks) {
    const std::string table = "odbc_core_block_" + std::string(GetParam().source->label);
    ASSERT_TRUE(run({"DROP TABLE IF EXISTS " + table,
                     "CREATE TABLE " + table + " (id " + GetParam().intType + ", label " + GetParam().textType + ")"}));

    {
        odbc::Statement insert(connection_);
        ASSERT_TRUE(insert.prepare("INSERT INTO " + table + " (id, label) VALUES (?, ?)").ok());
        SQLSMALLINT params = 0;
        ASSERT_TRUE(insert.numParams(params).ok());
        EXPECT_EQ(params, 2);
        SQLINTEGER id = 0;
        std::u16string label(32, u'\0');
        SQLLEN labelIndicator = 0;
        ASSERT_TRUE(insert.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr).ok());
        ASSERT_TRUE(insert.bindParameter(2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 31, 0, label.data(),
                                         static_cast<SQLLEN>(label.size() * sizeof(char16_t)), &labelIndicator)
                        .ok());
        for (id = 1; id <= 300; ++id) {
            const std::u16string text = odbc::toUtf16("Zeile ü " + std::to_string(id));
            label.replace(0, text.size() + 1, text + u'\0');
            labelIndicator = static_cast<SQLLEN>(text.size() * sizeof(char16_t));
            odbc::Result executed = insert.execute();
            ASSERT_TRUE(executed.ok()) << executed.describe();
            SQLLEN rows = 0;
            ASSERT_TRUE(insert.rowCount(rows).ok());
            EXPECT_EQ(rows, 1);
        }
    }

    constexpr SQLULEN kBlock = 64;
    odbc::Statement select(connection_);
    ASSERT_TRUE(select.prepare("SELECT id, label FROM " + table + " WHERE id > ? ORDER BY id").ok());
    SQLINTEGER lowest = 0;
    ASSERT_TRUE(select.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &lowest, 0, nullptr).ok());
    ASSERT_TRUE(select.setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, kBlock).ok());
    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> status(kBlock);
    ASSERT_TRUE(select.setAttributePointer(SQL_ATTR_ROWS_FETCHED_PTR, &fetched).ok());
    ASSERT_TRUE(select.setAttributePointer(SQL_ATTR_ROW_STATUS_PTR, status.data()).ok());
    std::vector<SQLINTEGER> ids(kBlock);
    std::vector<SQLLEN> idIndicators(kBlock);
    constexpr size_t kLabelUnits = 32;
    std::vector<SQLWCHAR> labels(kBlock * kLabelUnits);
    std::vector<SQLLEN> labelIndicators(kBlock);
    ASSERT_TRUE(select.bindColumn(1, SQL_C_SLONG, ids.data(), 0, idIndicators.data()).ok());
    ASSERT_TRUE(select.bindColumn(2, SQL_C_WCHAR, labels.data(), kLabelUnits * sizeof(SQLWCHAR),
                                  labelIndicators.data())
                    .ok());

    for (SQLINTEGER from : {100, 290}) {
        lowest = from;
        odbc::Result executed = select.execute();
        ASSERT_TRUE(executed.ok()) << executed.describe();
        std::vector<std::pair<int, std::string>> rows;
        size_t blocks = 0;
        for (;;) {
            odbc::Result result = select.fetch();
            if (result.noData()) break;
            ASSERT_TRUE(result.ok()) << result.describe();
            ++blocks;
            for (SQLULEN r = 0; r < fetched; ++r) {
                ASSERT_EQ(status[r], SQL_ROW_SUCCESS);
                rows.emplace_back(ids[r], odbc::toUtf8(&labels[r * kLabelUnits],
                                                       static_cast<size_t>(labelIndicators[r]) / sizeof(SQLWCHAR)));
            }
        }
        ASSERT_TRUE(select.closeCursor().ok());
        ASSERT_EQ(rows.size(), static_cast<size_t>(300 - from));
        EXPECT_EQ(blocks, (rows.size() + kBlock - 1) / kBlock);
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].first, from + 1 + static_cast<int>(i));
            EXPECT_EQ(rows[i].second, "Zeile ü " + std::to_string(from + 1 + i));
        }
    }
}

// The calls a retrieval reads long values with: a row of a fetched array made current on a
// forward-only cursor, and with a static cursor a row of the array fetched again alone, then the
// next array fetched by its number.
TEST_P(EveryDriver, ARowOfAFetchedArrayIsReadAgainByPositionOrByNumber) {
    const std::string table = "odbc_core_scroll_" + std::string(GetParam().source->label);
    std::vector<std::string> statements = {"DROP TABLE IF EXISTS " + table,
                                           "CREATE TABLE " + table + " (id " + GetParam().intType + ", label " +
                                               GetParam().textType + ")"};
    for (int id = 1; id <= 10; ++id)
        statements.push_back("INSERT INTO " + table + " VALUES (" + std::to_string(id) + ", 'row " + std::to_string(id) + "')");
    ASSERT_TRUE(run(statements));
    const std::string select = "SELECT id, label FROM " + table + " ORDER BY id";
    constexpr SQLULEN kArray = 4;
    std::vector<SQLINTEGER> ids(kArray);
    std::vector<SQLLEN> indicators(kArray);
    SQLULEN fetched = 0;
    const auto inArrays = [&](odbc::Statement& s) {
        return s.setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, kArray).ok() && s.setAttributePointer(SQL_ATTR_ROWS_FETCHED_PTR, &fetched).ok() &&
               s.bindColumn(1, SQL_C_SLONG, ids.data(), 0, indicators.data()).ok();
    };
    const auto label = [](odbc::Statement& s) {
        std::optional<std::string> text;
        const odbc::Result read = s.getText(2, text);
        EXPECT_TRUE(read.ok()) << read.describe();
        return text.value_or("<NULL>");
    };

    {
        odbc::Statement forward(connection_);
        ASSERT_TRUE(inArrays(forward));
        ASSERT_TRUE(forward.execDirect(select).ok());
        ASSERT_TRUE(forward.fetch().ok());
        ASSERT_EQ(fetched, kArray);
        const odbc::Result at = forward.setPosition(3);
        if (!GetParam().positionedLabel) {
            EXPECT_EQ(at.rc, SQL_ERROR) << at.describe();
        } else {
            ASSERT_TRUE(at.ok()) << at.describe();
            EXPECT_EQ(label(forward), GetParam().positionedLabel);
        }
    }

    odbc::Statement scrolling(connection_);
    ASSERT_TRUE(scrolling.setAttribute(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC).ok());
    SQLULEN type = SQL_CURSOR_FORWARD_ONLY;
    const odbc::Result read = scrolling.getAttribute(SQL_ATTR_CURSOR_TYPE, type);
    ASSERT_TRUE(read.ok()) << read.describe();
    ASSERT_EQ(type, SQL_CURSOR_STATIC);
    ASSERT_TRUE(inArrays(scrolling));
    ASSERT_TRUE(scrolling.execDirect(select).ok());
    ASSERT_TRUE(scrolling.fetch().ok());
    ASSERT_EQ(ids, (std::vector<SQLINTEGER>{1, 2, 3, 4}));
    ASSERT_TRUE(scrolling.setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, 1).ok());
    const odbc::Result alone = scrolling.fetchScroll(SQL_FETCH_ABSOLUTE, 3);
    ASSERT_TRUE(alone.ok()) << alone.describe();
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(ids[0], 3);
    EXPECT_EQ(label(scrolling), "row 3");
    ASSERT_TRUE(scrolling.setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, kArray).ok());
    const odbc::Result next = scrolling.fetchScroll(SQL_FETCH_ABSOLUTE, 5);
    ASSERT_TRUE(next.ok()) << next.describe();
    EXPECT_EQ(fetched, kArray);
    EXPECT_EQ(ids, (std::vector<SQLINTEGER>{5, 6, 7, 8}));
    EXPECT_TRUE(scrolling.fetchScroll(SQL_FETCH_ABSOLUTE, 11).noData());
}

TEST_P(EveryDriver, AFailedStatementCarriesTheRecordsOfItsOwnHandle) {
    odbc::Statement syntax(connection_);
    odbc::Statement missing(connection_);
    odbc::Result syntaxError = syntax.execDirect("SELEC 1");
    odbc::Result missingTable = missing.execDirect("SELECT * FROM odbc_core_no_such_table");

    EXPECT_EQ(syntaxError.rc, SQL_ERROR);
    EXPECT_EQ(missingTable.rc, SQL_ERROR);
    ASSERT_EQ(missingTable.diagnostics.size(), 1u) << missingTable.describe();
    EXPECT_EQ(missingTable.sqlstate().size(), 5u);
    EXPECT_NE(missingTable.message().find("odbc_core_no_such_table"), std::string::npos) << missingTable.describe();
    EXPECT_EQ(syntaxError.message().find("odbc_core_no_such_table"), std::string::npos) << syntaxError.describe();

    odbc::Result next = missing.execDirect("SELECT 1");
    EXPECT_EQ(next.rc, SQL_SUCCESS);
    EXPECT_TRUE(next.diagnostics.empty()) << next.describe();
}

TEST_P(EveryDriver, RollbackUndoesCommitKeepsAndClosingUncommittedRollsBack) {
    const std::string table = "odbc_core_tx_" + std::string(GetParam().source->label);
    ASSERT_TRUE(run({"DROP TABLE IF EXISTS " + table, "CREATE TABLE " + table + " (id " + GetParam().intType + ")"}));
    auto count = [&] {
        odbc::Environment env;
        odbc::Connection other(env);
        EXPECT_TRUE(other.connect(GetParam().source->dsn, login_.uid, login_.pwd).ok());
        return queryValue(other, "SELECT COUNT(*) FROM " + table).value_or("?");
    };

    ASSERT_TRUE(connection_.setAutocommit(false).ok());
    {
        odbc::Statement statement(connection_);
        ASSERT_TRUE(statement.execDirect("INSERT INTO " + table + " VALUES (1)").ok());
    }
    ASSERT_TRUE(connection_.rollback().ok());
    EXPECT_EQ(count(), "0");
    {
        odbc::Statement statement(connection_);
        ASSERT_TRUE(statement.execDirect("INSERT INTO " + table + " VALUES (2)").ok());
    }
    ASSERT_TRUE(connection_.commit().ok());
    EXPECT_EQ(count(), "1");

    {
        odbc::Environment env;
        odbc::Connection dropped(env);
        ASSERT_TRUE(dropped.connect(GetParam().source->dsn, login_.uid, login_.pwd).ok());
        ASSERT_TRUE(dropped.setAutocommit(false).ok());
        odbc::Statement statement(dropped);
        ASSERT_TRUE(statement.execDirect("INSERT INTO " + table + " VALUES (3)").ok());
        statement.free();
    }
    EXPECT_EQ(count(), "1");
}

TEST_P(EveryDriver, TextInfoIsReadWhole) {
    for (SQLUSMALLINT info : {SQL_KEYWORDS, SQL_DBMS_NAME, SQL_DBMS_VER, SQL_IDENTIFIER_QUOTE_CHAR}) {
        std::string value;
        odbc::Result result = connection_.getInfo(info, value);
        ASSERT_TRUE(result.ok()) << info << ": " << result.describe();
        // One call into a buffer no answer fills is the reference.
        std::u16string reference(16000, u'\0');
        SQLSMALLINT bytes = 0;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLGetInfoW(connection_.handle(), info, reference.data(),
                                              static_cast<SQLSMALLINT>(reference.size() * 2), &bytes)));
        reference.resize(static_cast<size_t>(bytes) / 2);
        EXPECT_EQ(value, odbc::toUtf8(reference)) << "info type " << info;
    }
    std::string quote;
    ASSERT_TRUE(connection_.getInfo(SQL_IDENTIFIER_QUOTE_CHAR, quote).ok());
    EXPECT_EQ(quote, std::string(1, GetParam().quote));
}

INSTANTIATE_TEST_SUITE_P(Drivers, EveryDriver, ::testing::ValuesIn(kDrivers),
                         [](const ::testing::TestParamInfo<Driver>& info) { return std::string(info.param.source->label); });

}  // namespace
