#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "odbc/core/connection.h"
#include "odbc/core/environment.h"
#include "odbc/core/statement.h"

namespace coretest {

// Every row's value of one column of the statement's open result set, read as text.
inline std::vector<std::optional<std::string>> columnValues(odbc::Statement& statement, SQLUSMALLINT column) {
    std::vector<std::optional<std::string>> values;
    for (;;) {
        odbc::Result fetched = statement.fetch();
        if (fetched.noData()) break;
        EXPECT_TRUE(fetched.ok()) << fetched.describe();
        if (!fetched.ok()) break;
        std::optional<std::string> value;
        odbc::Result read = statement.getText(column, value);
        EXPECT_TRUE(read.ok()) << read.describe();
        values.push_back(value);
    }
    statement.closeCursor();
    return values;
}

inline std::vector<std::string> columnTexts(odbc::Statement& statement, SQLUSMALLINT column) {
    std::vector<std::string> texts;
    for (auto& value : columnValues(statement, column)) texts.push_back(value.value_or("<NULL>"));
    return texts;
}

// The single value of a one-row query.
inline std::optional<std::string> queryValue(odbc::Connection& connection, const std::string& sql) {
    odbc::Statement statement(connection);
    odbc::Result result = statement.execDirect(sql);
    EXPECT_TRUE(result.ok()) << sql << ": " << result.describe();
    auto values = columnValues(statement, 1);
    EXPECT_EQ(values.size(), 1u) << sql;
    return values.empty() ? std::nullopt : values.front();
}

}  // namespace coretest
