/*
 * Converts track records to and from one-line JSON objects, with one entry per field of the track
 * field table that ForEachTrackField walks. AppendTrackJson writes each field by its C++ type:
 * texts escaped, doubles in the shortest form with NaN and infinities as strings, states as their
 * word, and other numbers plain. ApplyTrackJson parses a line with a small Parser that accepts
 * only a flat object of texts and numbers. It checks every value against its field's type, and
 * only then asks newTrack for a record and sets the values in three passes. Bad input throws
 * ETrackJsonError.
 */
#include "tool/TrackJson.h"

#include "library/TrackFields_zv.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// ---- Writing.

void AppendString(QByteArray& out, const QString& text) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    const qsizetype n = text.size();
    // Characters that need no escape are copied in runs: flush converts text from plain up to end
    // in one toUtf8 call.
    qsizetype plain = 0; // start of the run of characters that need no escape
    auto flush = [&](qsizetype end) {
        if (end > plain) out += QStringView(text).sliced(plain, end - plain).toUtf8();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // A complete surrogate pair is skipped as a whole, so it stays inside the plain run and is
        // encoded as one four-byte UTF-8 character.
        const bool paired = QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate();
        if (paired) {
            ++i;
            continue;
        }
        if (c >= 0x20 && c != u'"' && c != u'\\' && !QChar::isSurrogate(c)) continue;
        flush(i);
        // The escaped character itself is not part of the next plain run.
        plain = i + 1;
        switch (c) {
        case u'"':
            out += "\\\"";
            break;
        case u'\\':
            out += "\\\\";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        default: // other controls, and a lone half of a surrogate pair (a damaged file)
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHex[(c >> shift) & 15];
        }
    }
    flush(n);
    out += '"';
}

void AppendDouble(QByteArray& out, double value) {
    // NaN and the infinities are not JSON numbers, so they are written as the strings that
    // DoubleOf accepts back.
    if (std::isnan(value))
        out += "\"NaN\"";
    else if (std::isinf(value))
        out += value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    else
        out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

// ---- Reading.

struct Value {
    // None marks a field that the line did not contain.
    enum Kind { None, Text, Number } kind = None;
    QString text;
    double number = 0;
    // True when the number was written without '.', 'e' or 'E'; IntOf accepts only such numbers.
    bool integral = false;
};

class Parser {
public:
    // The parser keeps pointers into line, and the keys it returns point into it, so line must
    // outlive the parse and the keys.
    explicit Parser(QByteArrayView line) : p_(line.data()), end_(line.data() + line.size()) {}

    // Calls field once for each key and value, in the order of the line, so a repeated key gives
    // two calls. "{}" is accepted. A comma before '}' fails because a key is then expected.
    // Anything but whitespace after the closing brace fails.
    template <class Field> void Object(Field field) {
        Skip();
        Expect('{');
        Skip();
        if (Peek() == '}') {
            ++p_;
        } else {
            for (;;) {
                Skip();
                const std::string_view key = Key();
                Skip();
                Expect(':');
                Skip();
                field(key, Parse());
                Skip();
                if (Peek() == ',') {
                    ++p_;
                    continue;
                }
                Expect('}');
                break;
            }
        }
        Skip();
        if (p_ != end_) Fail("text after the object");
    }

private:
    [[noreturn]] void Fail(const char* what) { throw ETrackJsonError(QString::fromLatin1(what)); }
    // At the end of the line Peek gives '\0', so Expect and the value checks fail there instead of
    // reading past end_.
    char Peek() const { return p_ < end_ ? *p_ : '\0'; }
    void Skip() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n'))
            ++p_;
    }
    void Expect(char c) {
        if (Peek() != c) throw ETrackJsonError(QStringLiteral("\"%1\" expected").arg(QLatin1Char(c)));
        ++p_;
    }

    // Keys are plain ASCII names: no escapes needed.
    std::string_view Key() {
        Expect('"');
        const char* start = p_;
        while (p_ < end_ && *p_ != '"' && *p_ != '\\')
            ++p_;
        // A backslash stops the scan and fails, so keys can be returned as views into the line
        // without unescaping.
        if (Peek() != '"') Fail("a field name must be plain text");
        // The post-increment moves past the closing quote.
        return {start, std::size_t(p_++ - start)};
    }

    Value Parse() {
        Value v;
        const char c = Peek();
        if (c == '"') {
            v.kind = Value::Text;
            v.text = String();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            v.kind = Value::Number;
            const char* start = p_;
            // Gathers every character that can occur in a number; from_chars must then consume all
            // of them, so "1-2" or "1e" fails. A number too large for a double, such as "1e400",
            // also fails through ec.
            while (p_ < end_ && std::string_view("+-.eE0123456789").find(*p_) != std::string_view::npos)
                ++p_;
            const std::string_view lexeme(start, std::size_t(p_ - start));
            const auto [ptr, ec] = std::from_chars(start, p_, v.number);
            if (ec != std::errc() || ptr != p_) Fail("a malformed number");
            // E.g. "3" is integral, while "3.0" and "3e0" are not.
            v.integral = lexeme.find_first_of(".eE") == std::string_view::npos;
        } else {
            // true, false, null, arrays and nested objects are all rejected.
            Fail("a value must be a text or a number");
        }
        return v;
    }

    QString String() {
        Expect('"');
        QString text;
        const char* run = p_;
        auto flush = [&] {
            if (p_ > run) text += QString::fromUtf8(run, p_ - run);
        };
        while (p_ < end_ && *p_ != '"') {
            // Raw bytes below 0x20 are refused; such characters must be escaped, as AppendString
            // writes them.
            if (static_cast<unsigned char>(*p_) < 0x20) Fail("a control character inside a text");
            if (*p_ != '\\') {
                ++p_;
                continue;
            }
            flush();
            // An escape needs the backslash and at least one more byte.
            if (end_ - p_ < 2) Fail("an unfinished escape");
            const char e = p_[1];
            p_ += 2;
            switch (e) {
            case '"':
                text += u'"';
                break;
            case '\\':
                text += u'\\';
                break;
            case '/':
                text += u'/';
                break;
            case 'b':
                text += u'\b';
                break;
            case 'f':
                text += u'\f';
                break;
            case 'n':
                text += u'\n';
                break;
            case 'r':
                text += u'\r';
                break;
            case 't':
                text += u'\t';
                break;
            case 'u': {
                if (end_ - p_ < 4) Fail("an unfinished \\u escape");
                unsigned unit = 0;
                // Exactly four hex digits are required, e.g. "00e9" gives 0xE9.
                const auto [ptr, ec] = std::from_chars(p_, p_ + 4, unit, 16);
                if (ec != std::errc() || ptr != p_ + 4) Fail("a malformed \\u escape");
                text += QChar(char16_t(unit)); // halves of a pair join up in the text
                p_ += 4;
                break;
            }
            default:
                Fail("an unknown escape");
            }
            // The next plain run starts after the escape.
            run = p_;
        }
        flush();
        Expect('"');
        return text;
    }

    const char* p_;
    const char* end_;
};

QString Name(std::string_view name) {
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QString TextOf(const Value& v, std::string_view name) {
    if (v.kind != Value::Text) throw ETrackJsonError(QStringLiteral("\"%1\" must be a text").arg(Name(name)));
    return v.text;
}

// Rejects numbers with a fraction or an exponent even when they are whole ("2.0"), and anything
// outside min to max inclusive.
qint64 IntOf(const Value& v, std::string_view name, qint64 min, qint64 max) {
    if (v.kind != Value::Number || !v.integral || v.number < double(min) || v.number > double(max))
        throw ETrackJsonError(
            QStringLiteral("\"%1\" must be a whole number from %2 to %3").arg(Name(name)).arg(min).arg(max));
    return qint64(v.number);
}

qint32 Int32Of(const Value& v, std::string_view name) {
    return qint32(IntOf(v, name, INT32_MIN, INT32_MAX));
}

// Accepts a number, or the three strings that AppendDouble writes for values that JSON numbers
// cannot hold.
double DoubleOf(const Value& v, std::string_view name) {
    if (v.kind == Value::Number) return v.number;
    if (v.kind == Value::Text) {
        if (v.text == QLatin1String("NaN")) return std::nan("");
        if (v.text == QLatin1String("Infinity")) return HUGE_VAL;
        if (v.text == QLatin1String("-Infinity")) return -HUGE_VAL;
    }
    throw ETrackJsonError(QStringLiteral("\"%1\" must be a number").arg(Name(name)));
}

// The field's declared value type; decay removes the const and the reference that the generic
// lambdas receive.
template <class Field> using FieldType = typename std::decay_t<Field>::Type;

// The record fields' names, in the order of the field table.
const std::vector<std::string_view>& FieldNames() {
    // Built once, on the first call, by walking the field table; the index of a name here is the
    // index of its field in every later walk.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> list;
        ForEachTrackField([&](const auto& field) { list.emplace_back(field.name); });
        return list;
    }();
    return names;
}

// The value for the field's setter; throws ETrackJsonError when it does not fit the field.
template <class Field> auto Converted(const Field& field, const Value& v) {
    using T = FieldType<Field>;
    const std::string_view n = field.name;
    if constexpr (std::is_same_v<T, QString>)
        return TextOf(v, n);
    else if constexpr (std::is_same_v<T, TzvTrackStates>)
        return TzvTrackStates::FromWord(quint16(IntOf(v, n, 0, 0xFFFF)));
    else if constexpr (std::is_same_v<T, quint8>)
        return int(IntOf(v, n, 0, 255));
    else if constexpr (std::is_same_v<T, qint32>)
        return Int32Of(v, n);
    else
        return DoubleOf(v, n);
}

} // namespace

// The first field opens the object and later ones add ", " first, giving e.g. {"A": 1, "B": "x"}
// followed by a line break.
void AppendTrackJson(QByteArray& out, const TzvTrack& t) {
    bool first = true;
    ForEachTrackField([&](const auto& field) {
        using T = FieldType<decltype(field)>;
        out += first ? "{\"" : ", \"";
        first = false;
        out += field.name;
        out += "\": ";
        const T& value = t.*field.member;
        if constexpr (std::is_same_v<T, QString>)
            AppendString(out, value);
        else if constexpr (std::is_same_v<T, double>)
            AppendDouble(out, value);
        else if constexpr (std::is_same_v<T, TzvTrackStates>)
            out += QByteArray::number(value.Word());
        else
            out += QByteArray::number(value);
    });
    out += "}\n";
}

bool ApplyTrackJson(QByteArrayView line, const std::function<TzvTrack&()>& newTrack) {
    const std::vector<std::string_view>& names = FieldNames();
    // values[k] holds the value for names[k]; a field absent from the line stays None.
    std::vector<Value> values(names.size());
    bool header = false;
    // A repeated key overwrites its earlier value, so the last one wins.
    Parser(line).Object([&](std::string_view key, Value value) {
        const auto it = std::find(names.begin(), names.end(), key);
        if (it != names.end()) {
            values[std::size_t(it - names.begin())] = std::move(value);
            return;
        }
        // FileVersion and Count mark a header line rather than a record.
        if (key == "FileVersion" || key == "Count") {
            header = true;
            return;
        }
        throw ETrackJsonError(QStringLiteral("unknown field \"%1\"").arg(Name(key)));
    });
    const auto given = [&](std::string_view name) {
        return values[std::size_t(std::find(names.begin(), names.end(), name) - names.begin())].kind !=
               Value::None;
    };
    // A header line without FileName yields false, letting the caller skip it without a record
    // being made. A line mixing header keys with a FileName is rejected.
    if (header && !given("FileName")) return false;
    if (header) throw ETrackJsonError(QStringLiteral("unknown field \"FileVersion\" or \"Count\""));
    // Every value is checked before the record is made.
    std::size_t i = 0;
    // The first pass converts each given value only to check it and discards the result, so a bad
    // value throws before newTrack is called and no half-filled record is left behind.
    ForEachTrackField([&](const auto& field) {
        if (values[i].kind != Value::None) Converted(field, values[i]);
        ++i;
    });
    // FileName first (it derives FileExt and Format), State last (it is the stored word,
    // whatever the setters did before). A derived field (FileExt) has no setter: only checked.
    TzvTrack& track = newTrack();
    auto apply = [&](auto chosen) {
        i = 0;
        ForEachTrackField([&](const auto& field) {
            const Value& value = values[i++];
            // Fields without a setter are skipped here; their values were already checked above.
            if (value.kind != Value::None && field.set && chosen(field))
                (track.*field.set)(Converted(field, value));
        });
    };
    auto isState = [](const auto& field) {
        return std::is_same_v<FieldType<decltype(field)>, TzvTrackStates>;
    };
    // The passes set key fields first, then every other field except the state, then the state.
    apply([](const auto& field) { return field.Has(kFieldKey); });
    apply([&](const auto& field) { return !field.Has(kFieldKey) && !isState(field); });
    apply(isState);
    // true means a record was made and filled.
    return true;
}
