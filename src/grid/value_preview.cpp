#include "value_preview.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QLocale>

#include <algorithm>

namespace grid {

namespace {

bool startsWith(std::string_view bytes, std::string_view lead) { return bytes.substr(0, lead.size()) == lead; }

// Characters (code points) and lines of UTF-8 text, counted on the bytes: a tooltip over a value of
// megabytes must not convert it all.
std::size_t characters(std::string_view bytes) {
    return static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::size_t lines(std::string_view bytes) {
    std::size_t n = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') ++n;
        // CR LF is one break, a CR alone another.
        else if (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')) ++n;
    }
    return n;
}

QString plural(std::size_t n, const char* one, const char* many) {
    return countText(static_cast<qint64>(n)) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

}  // namespace

QString countText(qint64 n) { return QLocale(QLocale::English).toString(n); }

ImageFormat imageFormatOf(std::string_view bytes) {
    if (startsWith(bytes, std::string_view("\x89PNG\r\n\x1a\n", 8))) return ImageFormat::Png;
    if (startsWith(bytes, "\xff\xd8\xff")) return ImageFormat::Jpeg;
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) return ImageFormat::Gif;
    return ImageFormat::None;
}

QString imageFormatName(ImageFormat format) {
    switch (format) {
    case ImageFormat::Png: return QStringLiteral("PNG");
    case ImageFormat::Jpeg: return QStringLiteral("JPEG");
    case ImageFormat::Gif: return QStringLiteral("GIF");
    case ImageFormat::None: break;
    }
    return {};
}

QString hexLines(std::string_view bytes, std::size_t maxBytes) {
    static const char digits[] = "0123456789abcdef";
    const std::size_t n = std::min(bytes.size(), maxBytes);
    QString out;
    out.reserve(static_cast<qsizetype>(n * 3));
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out += QLatin1Char(i % 16 == 0 ? '\n' : ' ');
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += QLatin1Char(digits[b >> 4]);
        out += QLatin1Char(digits[b & 15]);
    }
    return out;
}

QString valueSummary(ValueKind kind, std::string_view bytes) {
    if (kind == ValueKind::Binary) {
        const ImageFormat format = imageFormatOf(bytes);
        if (format != ImageFormat::None) {
            // The header alone gives the size: nothing is decoded here.
            const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
            QBuffer buffer;
            buffer.setData(data);
            QImageReader reader(&buffer);
            const QSize size = reader.size();
            QString line = imageFormatName(format) + QStringLiteral(" image, ");
            if (size.isValid()) line += QStringLiteral("%1 x %2 pixels, ").arg(size.width()).arg(size.height());
            return line + plural(bytes.size(), "byte", "bytes");
        }
        return QStringLiteral("Binary, ") + plural(bytes.size(), "byte", "bytes");
    }
    QString line = kind == ValueKind::Text ? QStringLiteral("Text, ") : QString();
    if (kind == ValueKind::Text && lines(bytes) > 1) line += plural(lines(bytes), "line", "lines") + QStringLiteral(", ");
    line += plural(characters(bytes), "character", "characters");
    return line;
}

QString valueTip(ValueKind kind, std::string_view bytes) {
    if (kind == ValueKind::Binary) {
        QString tip = valueSummary(kind, bytes);
        if (bytes.empty()) return tip;
        tip += QLatin1Char('\n') + hexLines(bytes, kTipBytes);
        if (bytes.size() > kTipBytes)
            tip += QStringLiteral("\n... cut short: the first %1 of %2 bytes. View value shows them all.")
                       .arg(countText(static_cast<qint64>(kTipBytes)), countText(static_cast<qint64>(bytes.size())));
        return tip;
    }
    // At most four bytes a character: the part that can show is all that is converted.
    const std::size_t room = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(kTipChars) * 4 + 4);
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(room));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    qsizetype end = std::min(text.size(), kTipChars);
    int breaks = 0;
    for (qsizetype i = 0; i < end; ++i)
        if (text[i] == QLatin1Char('\n') && ++breaks == kTipLines) {
            end = i;
            break;
        }
    // A character outside the BMP is two halves: never the first alone.
    if (end > 0 && end < text.size() && text[end - 1].isHighSurrogate()) --end;
    const bool cut = end < text.size() || room < bytes.size();
    if (!cut) return text;
    text.truncate(end);
    const std::size_t total = characters(bytes);
    const std::size_t lineCount = lines(bytes);
    text += QStringLiteral("\n... cut short: the value holds %1%2. View value shows it whole.")
                .arg(plural(total, "character", "characters"),
                     lineCount > 1 ? QStringLiteral(" on ") + plural(lineCount, "line", "lines") : QString());
    return text;
}

}  // namespace grid
