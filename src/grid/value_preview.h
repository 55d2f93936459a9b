#pragma once

#include <QString>

#include <cstddef>
#include <string_view>

#include "grid/value.h"

namespace grid {

// Pictures a binary value may hold, told by their first bytes.
enum class ImageFormat { None, Png, Jpeg, Gif };
ImageFormat imageFormatOf(std::string_view bytes);
// "PNG", "JPEG", "GIF"; empty for None.
QString imageFormatName(ImageFormat format);

// Hex pairs of the first maxBytes bytes, 16 to a line.
QString hexLines(std::string_view bytes, std::size_t maxBytes);

// One line about a value: "Text, 3 lines, 1,204 characters", "Binary, 1,234 bytes", "PNG image,
// 64 x 48 pixels, 1,234 bytes".
QString valueSummary(ValueKind kind, std::string_view bytes);

// What a cell's tooltip says of its value, as plain text: the whole text with its line breaks, up to
// kTipChars characters and kTipLines lines; binary as its summary and its first kTipBytes bytes in
// hex. A value cut short ends with a line saying how much there is.
inline constexpr qsizetype kTipChars = 2000;
inline constexpr int kTipLines = 30;
inline constexpr std::size_t kTipBytes = 128;
QString valueTip(ValueKind kind, std::string_view bytes);

// Numbers as the program writes counts: "1,234,567".
QString countText(qint64 n);

}  // namespace grid
