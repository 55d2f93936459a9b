#pragma once

#include <QString>

// The styles a sheet's grid is made in from its SELECT: the table sheets' grid and form; the query
// sheet shows its rows in the grid style.
inline QString gridSheetStyle() {
    return QStringLiteral("Style(Type=Grid) Text(Font.Face='MS Sans Serif' Font.Height=8 Font.Weight=700)");
}

inline QString formSheetStyle() {
    return QStringLiteral(
        "Style(Type=Form) Text(Font.Face='MS Sans Serif' Font.Height=8 Font.Weight=700 Alignment=0 Border=0) "
        "Column(Border=5)");
}
