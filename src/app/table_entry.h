#pragma once

#include <QString>

// One table or view as the catalog listed it.
struct TableEntry {
    QString catalog;
    QString schema;
    QString name;

    bool operator==(const TableEntry&) const = default;
};
