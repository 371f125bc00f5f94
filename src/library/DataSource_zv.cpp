#include "library/DataSource_zv.h"

#include "core/Log_zv.h"
#include "core/Util_zv.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_map>

namespace {

// Fields of the text filter, in the order they are searched.
constexpr int kFilterFields[] = {ciArtist, ciTitle, ciAlbum, ciAlbumArtist, ciFileName};
// Separates the fields of one record in the search text, so no match spans two fields.
constexpr char kFieldSeparator = '\x01';

enum class SortRule { Text, Number, None };

SortRule RuleOf(int id) {
    switch (id) {
    case ciDuration:
    case ciPlayCounter:
    case ciRating:
    case ciTrackNo:
    case ciProgress:
    case ciVRMS:
        return SortRule::Number;
    case ciDisc:
        return SortRule::Number;
    case ciNone:
        return SortRule::None;
    default:
        return id >= 1 && id <= kColumnIdCount ? SortRule::Text : SortRule::None;
    }
}

// Appends the code point c, folded to one case, as UTF-8.
inline void AppendFolded(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(char(c >= u'A' && c <= u'Z' ? c + 32 : c));
        return;
    }
    c = QChar::toCaseFolded(c);
    if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

void AppendFolded(std::string& out, QStringView text) {
    const qsizetype n = text.size();
    const std::size_t start = out.size();
    out.resize(start + std::size_t(n) * 3); // the most one UTF-16 unit can take
    char* p = out.data() + start;
    const char16_t* units = text.utf16();
    qsizetype i = 0;
    while (i < n) {
        const char16_t u = units[i];
        if (u < 0x80) { // the usual case: no call, no size check
            *p++ = char(u >= u'A' && u <= u'Z' ? u + 32 : u);
            ++i;
            continue;
        }
        std::string tail;
        char32_t c = u;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(units[i + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), units[++i]);
        ++i;
        AppendFolded(tail, c);
        for (char b : tail)
            *p++ = b;
    }
    out.resize(std::size_t(p - out.data()));
}

// The first eight bytes of a key, big-endian, so integers order as the texts do.
inline std::uint64_t PrefixOf(std::string_view key) {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < key.size() ? std::uint8_t(key[i]) : 0u);
    return prefix;
}

// Long unique texts (file names, titles) make large keys: the kept keys of columns not sorted by
// now stay within this budget.
constexpr std::size_t kSpareBytes = 24u << 20;
// The most columns kept besides the sort columns: sorted by before or prepared in idle time.
constexpr std::size_t kSpareColumns = 4;

inline bool Contains(std::string_view haystack, const std::string& needle) {
    return memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

// True when the pieces of a filter text cut at its "*" wildcards occur in field in this order.
bool ContainsInOrder(std::string_view field, const std::vector<std::string>& pieces) {
    for (const std::string& piece : pieces) {
        const void* at = memmem(field.data(), field.size(), piece.data(), piece.size());
        if (!at) return false;
        field.remove_prefix(std::size_t(static_cast<const char*>(at) - field.data()) + piece.size());
    }
    return true;
}

// The album's sort text: what stands before the first "[" (trimmed) when there is one.
QStringView AlbumSortText(const QString& album) {
    const qsizetype bracket = album.indexOf(u'[');
    return bracket < 0 ? QStringView(album) : QStringView(album).left(bracket).trimmed();
}

// "##.##": up to two decimals, no trailing zeros, no leading zero ("0.5" -> ".5", 0 -> "").
QString FormatVrms(double value) {
    if (!std::isfinite(value)) return {};
    QString text = QString::number(std::round(value * 100) / 100, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    if (text == QLatin1String("0") || text == QLatin1String("-0")) text.clear();
    return text;
}

// The text a text column's sort key is made from: the stored title, not the file name shown
// for an empty one.
QString SortSource(const TzvTrack& track, int id) {
    switch (id) {
    case ciArtist:
        return track.Artist();
    case ciAlbumArtist:
        return track.AlbumArtist();
    case ciAlbum:
        return track.Album();
    case ciTitle:
        return track.Title();
    default:
        return TzvDataSource::Value(track, id).toString();
    }
}

// Appends the folded sort text of a text column made from source (SortSource): the shown name
// of an artist ("Beatles, the"), an album up to its first "[", else the text; built without
// temporary texts, since a sort of a large library makes one per record.
void AppendSortText(std::string& out, const QString& source, int id) {
    switch (id) {
    case ciArtist:
    case ciAlbumArtist:
        if (source.size() >= 4 && QStringView(source).left(4).compare(u"the ", Qt::CaseInsensitive) == 0) {
            AppendFolded(out, QStringView(source).mid(4));
            out += ", the";
        } else {
            AppendFolded(out, source);
        }
        return;
    case ciAlbum:
        AppendFolded(out, AlbumSortText(source));
        return;
    default:
        AppendFolded(out, source);
        return;
    }
}

// The first whole number in text, 0 when there is none ("[Disc 2]" gives 2).
int FirstNumber(QStringView text) {
    int number = 0;
    bool found = false;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            found = true;
            if (number < 100000000) number = number * 10 + (c.unicode() - u'0');
        } else if (found) {
            break;
        }
    }
    return number;
}

double SortNumber(const TzvTrack& track, int id) {
    switch (id) {
    case ciTrackNo:
        return TrackNumber(track.TrackNo());
    case ciDisc: {
        // The album's sort text leaves out what follows its "[": the disc is the number there.
        const QString album = track.Album();
        const qsizetype bracket = album.indexOf(u'[');
        return bracket < 0 ? 0 : FirstNumber(QStringView(album).mid(bracket));
    }
    default:
        return TzvDataSource::Value(track, id).toDouble();
    }
}

} // namespace

std::string FoldedUtf8(QStringView text) {
    std::string out;
    out.reserve(std::size_t(text.size()));
    AppendFolded(out, text);
    return out;
}

TzvDataSource::TzvDataSource(TzvTrackList* list, QObject* parent) : QAbstractTableModel(parent), list_(list) {
    idleTimer_ = new QTimer(this);
    idleTimer_->setInterval(0);
    connect(idleTimer_, &QTimer::timeout, this, &TzvDataSource::IdleSlice);
    settleTimer_ = new QTimer(this);
    settleTimer_->setSingleShot(true);
    settleTimer_->setInterval(300);
    connect(settleTimer_, &QTimer::timeout, idleTimer_, qOverload<>(&QTimer::start));
    columns_.resize(kColumnIdCount);
    std::iota(columns_.begin(), columns_.end(), 1);
    list_->SetDataSource(this);
    TzvListReadGuard guard(*list_);
    Rebuild();
}

TzvDataSource::~TzvDataSource() {
    if (list_->DataSource() == this) list_->SetDataSource(nullptr);
}

// ---- Answers for one record.

QVariant TzvDataSource::Value(const TzvTrack& track, int id) {
    switch (id) {
    case ciAlbum:
        return track.Album();
    case ciArtist:
        return SortName(track.Artist());
    case ciDuration:
        return track.Duration();
    case ciFileName:
        return track.FileName();
    case ciFormat:
        return track.Format();
    case ciGenre:
        return track.Genre();
    case ciPlayCounter:
        return track.PlayCounter();
    case ciRating:
        return int(track.Rating());
    case ciState:
        return track.GetStateText();
    case ciTitle:
        if (track.Artist().isEmpty() && track.Title().isEmpty()) return FileNameWithoutExt(track.FileName());
        return track.Title();
    case ciTrackNo:
        return track.TrackNo();
    case ciYear:
        return track.Year();
    case ciAlbumArtist:
        return SortName(track.AlbumArtist());
    case ciBitRate:
        return track.BitRate();
    case ciProgress:
        return track.Progress();
    case ciVRMS:
        return track.VRMS();
    default:
        return {};
    }
}

QString TzvDataSource::DisplayText(const TzvTrack& track, int id) {
    switch (id) {
    case ciDuration:
        return FormatSeconds(track.Duration());
    case ciVRMS:
        return FormatVrms(track.VRMS());
    case ciRating:
        return RatingText(track.Rating());
    default:
        return Value(track, id).toString();
    }
}

bool TzvDataSource::IsEditable(int id) {
    switch (id) {
    case ciAlbum:
    case ciArtist:
    case ciFileName:
    case ciGenre:
    case ciPlayCounter:
    case ciRating:
    case ciTitle:
    case ciTrackNo:
    case ciYear:
    case ciAlbumArtist:
    case ciProgress:
        return true;
    default:
        return false;
    }
}

bool TzvDataSource::SetValue(TzvTrack& track, int id, const QVariant& value) {
    if (!IsEditable(id)) return false;
    // The grid hands texts over as shown: an edited artist is stored in the form it was edited.
    const QString text = value.isNull() ? QString() : value.toString();
    const int number = value.isNull() ? 0 : value.toInt();
    switch (id) {
    case ciAlbum:
        track.SetAlbum(text);
        break;
    case ciArtist:
        track.SetArtist(text);
        break;
    case ciFileName:
        track.SetFileName(text);
        break;
    case ciGenre:
        track.SetGenre(text);
        break;
    case ciPlayCounter:
        track.SetPlayCounter(number);
        break;
    case ciRating:
        track.SetRating(number & 0xFF);
        break;
    case ciTitle:
        track.SetTitle(text);
        break;
    case ciTrackNo:
        track.SetTrackNo(text);
        break;
    case ciYear:
        track.SetYear(text);
        break;
    case ciAlbumArtist:
        track.SetAlbumArtist(text);
        break;
    case ciProgress:
        track.SetProgress(number);
        break;
    default:
        return false;
    }
    return true;
}

int TzvDataSource::Compare(const TzvTrack& a, const TzvTrack& b, int id) {
    switch (RuleOf(id)) {
    case SortRule::Text: {
        std::string x, y;
        AppendSortText(x, SortSource(a, id), id);
        AppendSortText(y, SortSource(b, id), id);
        const int c = x.compare(y);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    case SortRule::Number: {
        const double x = SortNumber(a, id), y = SortNumber(b, id);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case SortRule::None:
        break;
    }
    return 0;
}

QString TzvDataSource::Caption(int id) {
    static const char* const kCaptions[kColumnIdCount] = {
        "Album", "Artist", "Duration", "FileName",     "Format",  "Genre", "",         "Rating", "State",
        "Title", "#",      "Year",     "Album Artist", "BitRate", "",      "Progress", "VRMS"};
    return id >= 1 && id <= kColumnIdCount ? QString::fromLatin1(kCaptions[id - 1]) : QString();
}

// ---- Columns, sorting, filtering.

void TzvDataSource::SetColumns(std::vector<int> ids) {
    beginResetModel();
    columns_ = std::move(ids);
    endResetModel();
}

std::vector<TzvSortColumn> TzvDataSource::OrderOf(const std::vector<TzvSortColumn>& columns) {
    std::vector<TzvSortColumn> order = columns;
    const auto has = [&](int id) {
        return std::any_of(order.begin(), order.end(), [id](const TzvSortColumn& c) { return c.Id == id; });
    };
    if (!has(ciArtist) && !has(ciAlbumArtist)) return order;
    // Each a column of its own: album keys are shared by an album's records and numbers are
    // small, so the keys are quick to make and to rank.
    for (int id : {int(ciAlbum), int(ciDisc), int(ciTrackNo)})
        if (!has(id)) order.push_back({id, Qt::AscendingOrder});
    return order;
}

void TzvDataSource::SetSortColumns(std::vector<TzvSortColumn> columns) {
    sortColumns_ = std::move(columns);
    std::erase_if(sortColumns_, [](const TzvSortColumn& c) { return RuleOf(c.Id) == SortRule::None; });
    orderColumns_ = OrderOf(sortColumns_);
    FullRefresh();
}

void TzvDataSource::SetFilterText(const QString& text) {
    filterText_ = text;
    foldedFilter_ = FoldedUtf8(text);
    filterPieces_.clear();
    if (foldedFilter_.find('*') != std::string::npos) {
        std::string_view rest(foldedFilter_);
        while (!rest.empty()) {
            const std::size_t star = rest.find('*');
            if (star != 0) filterPieces_.emplace_back(rest.substr(0, star));
            if (star == std::string_view::npos) break;
            rest.remove_prefix(star + 1);
        }
        // Only stars: every record passes, as with the empty text.
        if (filterPieces_.empty()) foldedFilter_.clear();
    }
    if (foldedFilter_.empty()) {
        std::string().swap(hay_);
        std::vector<std::pair<quint32, quint32>>().swap(hayRanges_);
        haySerial_ = ~quint64(0);
    }
    FullRefresh();
}

void TzvDataSource::SetFilterPredicate(Predicate predicate) {
    predicate_ = std::move(predicate);
    FullRefresh();
}

void TzvDataSource::Refresh() {
    FullRefresh();
}

void TzvDataSource::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= int(columns_.size())) {
        SetSortColumns({});
        return;
    }
    SetSortColumns({{columns_[std::size_t(column)], order}});
}

void TzvDataSource::FullRefresh() {
    beginResetModel();
    {
        TzvListReadGuard guard(*list_);
        Rebuild();
    }
    endResetModel();
    StartIdleWork();
}

void TzvDataSource::BuildHaystack() {
    const int count = list_->Count();
    hay_.clear();
    hay_.reserve(std::size_t(count) * 160);
    hayRanges_.assign(std::size_t(count), {0, 0});
    for (int i = 0; i < count; ++i)
        UpdateHaystack(i);
    haySerial_ = list_->ChangeSerial();
}

void TzvDataSource::UpdateHaystack(int index) {
    const auto& records = list_->Records();
    if (index < 0 || std::size_t(index) >= records.size() || std::size_t(index) >= hayRanges_.size()) return;
    const TzvTrack* track = records[std::size_t(index)];
    const std::size_t start = hay_.size();
    const QString fields[] = {track->Artist(), track->Title(), track->Album(), track->AlbumArtist(),
                              track->FileName()};
    for (const QString& field : fields) {
        AppendFolded(hay_, field);
        hay_.push_back(kFieldSeparator);
    }
    hayRanges_[std::size_t(index)] = {quint32(start), quint32(hay_.size() - start)};
}

std::string_view TzvDataSource::HaystackOf(int index) const {
    const auto [offset, length] = hayRanges_[std::size_t(index)];
    return std::string_view(hay_).substr(offset, length);
}

bool TzvDataSource::TextPasses(std::string_view haystack) const {
    if (filterPieces_.empty()) return Contains(haystack, foldedFilter_);
    // A wildcard never bridges two fields: each field is tried on its own.
    while (!haystack.empty()) {
        const std::size_t end = haystack.find(kFieldSeparator);
        if (ContainsInOrder(haystack.substr(0, end), filterPieces_)) return true;
        if (end == std::string_view::npos) break;
        haystack.remove_prefix(end + 1);
    }
    return false;
}

bool TzvDataSource::SortKeysEqual(int rowA, int rowB, int level) const {
    if (level < 0 || std::size_t(level) >= sortKeys_.size() || rowA < 0 || rowB < 0 ||
        rowA >= int(rows_.size()) || rowB >= int(rows_.size()))
        return false;
    const ColumnKeys& column = *sortKeys_[std::size_t(level)];
    const int a = rows_[std::size_t(rowA)], b = rows_[std::size_t(rowB)];
    // Equal keys have equal ranks, while the ranks are current.
    if (column.rank.size() == column.keys.size())
        return column.rank[std::size_t(a)] == column.rank[std::size_t(b)];
    return CompareIn(column, a, b) == 0;
}

bool TzvDataSource::Passes(const TzvTrack& track) const {
    if (predicate_ && !predicate_(track)) return false;
    return true;
}

void TzvDataSource::FillKey(ColumnKeys& column, const TzvTrack& track, std::size_t index) {
    if (column.number)
        column.keys[index].prefix = std::bit_cast<std::uint64_t>(SortNumber(track, column.id));
    else
        FillTextKey(column, SortSource(track, column.id), index);
}

void TzvDataSource::FillTextKey(ColumnKeys& column, const QString& source, std::size_t index) {
    SortKey& key = column.keys[index];
    column.staleText += key.length;
    const std::size_t offset = column.text.size();
    AppendSortText(column.text, source, column.id);
    const std::string_view text = std::string_view(column.text).substr(offset);
    key.offset = quint32(offset);
    key.length = quint32(text.size());
    key.prefix = PrefixOf(text);
    key.prefix2 = text.size() > 8 ? PrefixOf(text.substr(8)) : 0;
}

void TzvDataSource::BeginKeys(ColumnKeys& column) {
    const auto& records = list_->Records();
    // The keys grow as they are folded, so a large list's memory is touched a slice at a time.
    std::vector<SortKey>().swap(column.keys);
    column.keys.reserve(records.size());
    column.text.clear();
    column.staleText = 0;
    std::vector<quint32>().swap(column.rank);
    column.rankCount = 0;
    column.serial = list_->ChangeSerial();
    if (!column.number) column.text.reserve(records.size() * 16);
}

void TzvDataSource::FillKeys(ColumnKeys& column, std::size_t from, std::size_t to) {
    const auto& records = list_->Records();
    if (column.keys.size() < to) column.keys.resize(to);
    if (column.number) {
        for (std::size_t i = from; i < to; ++i)
            FillKey(column, *records[i], i);
        return;
    }
    QString previousSource = from > 0 ? SortSource(*records[from - 1], column.id) : QString();
    for (std::size_t i = from; i < to; ++i) {
        // Neighbouring records mostly repeat a value (an album's tracks): they share one text,
        // which also spares the byte comparison of equal keys. A value the records share in
        // memory (as the list file loads repeated values) gives that key without folding.
        const QString source = SortSource(*records[i], column.id);
        if (i > 0 && source.size() == previousSource.size() &&
            source.constData() == previousSource.constData()) {
            column.keys[i] = column.keys[i - 1];
            continue;
        }
        previousSource = source;
        FillTextKey(column, source, i);
        if (i == 0) continue;
        SortKey& key = column.keys[i];
        const SortKey& previous = column.keys[i - 1];
        if (key.length == previous.length && key.prefix == previous.prefix &&
            column.text.compare(key.offset, key.length, column.text, previous.offset, previous.length) == 0) {
            column.text.resize(key.offset);
            key.offset = previous.offset;
        }
    }
}

void TzvDataSource::BuildKeys(ColumnKeys& column) {
    BeginKeys(column);
    FillKeys(column, 0, list_->Records().size());
    column.text.shrink_to_fit();
}

TzvDataSource::ColumnKeys& TzvDataSource::KeysOf(int id) {
    // A sort by the column idle time is preparing finishes that work instead of starting over.
    while (idle_.id == id && idle_.serial == list_->ChangeSerial() && IdleStep()) {
    }
    auto it = std::find_if(keyCache_.begin(), keyCache_.end(), [&](const auto& c) { return c->id == id; });
    if (it == keyCache_.end()) {
        auto column = std::make_unique<ColumnKeys>();
        column->id = id;
        column->number = RuleOf(id) == SortRule::Number;
        keyCache_.insert(keyCache_.begin(), std::move(column));
    } else {
        std::rotate(keyCache_.begin(), it, it + 1);
    }
    ColumnKeys& column = *keyCache_.front();
    if (column.serial != list_->ChangeSerial() || column.keys.size() != list_->Records().size())
        BuildKeys(column);
    return column;
}

void TzvDataSource::PrepareSortKeys() {
    sortKeys_.clear();
    for (const TzvSortColumn& c : orderColumns_)
        KeysOf(c.Id);
    // The sort columns now lead the cache; a few columns sorted by before or prepared in idle
    // time stay for a click on them, the rest give their memory back.
    std::size_t distinct = 0;
    for (std::size_t k = 0; k < orderColumns_.size(); ++k) {
        bool seen = false;
        for (std::size_t j = 0; j < k; ++j)
            seen = seen || orderColumns_[j].Id == orderColumns_[k].Id;
        if (!seen) ++distinct;
    }
    if (keyCache_.size() > distinct + kSpareColumns) keyCache_.resize(distinct + kSpareColumns);
    // Long unique texts (file names, titles) make large keys: spares stay only within a budget.
    std::size_t bytes = 0;
    for (const auto& column : keyCache_)
        bytes += BytesOf(*column);
    while (keyCache_.size() > distinct && bytes > kSpareBytes) {
        bytes -= BytesOf(*keyCache_.back());
        keyCache_.pop_back();
    }
    for (const TzvSortColumn& c : orderColumns_)
        for (const auto& column : keyCache_)
            if (column->id == c.Id) {
                if (column->rank.size() != column->keys.size()) BuildRanks(*column);
                sortKeys_.push_back(column.get());
            }
}

TzvDataSource::SortEntry TzvDataSource::EntryOf(const ColumnKeys& column, int index) {
    const SortKey& key = column.keys[std::size_t(index)];
    return {key.prefix, key.prefix2, key.length, index};
}

int TzvDataSource::CompareEntries(const ColumnKeys& column, const SortEntry& a, const SortEntry& b) {
    // Texts are compared by their first sixteen bytes and length, and read from the column's
    // text only when both are longer and those are equal.
    if (column.number) {
        const double p = std::bit_cast<double>(a.prefix), q = std::bit_cast<double>(b.prefix);
        return p < q ? -1 : p > q ? 1 : 0;
    }
    if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
    if (a.prefix2 != b.prefix2) return a.prefix2 < b.prefix2 ? -1 : 1;
    if (a.length <= 16 || b.length <= 16) return a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
    const SortKey& x = column.keys[std::size_t(a.index)];
    const SortKey& y = column.keys[std::size_t(b.index)];
    if (x.offset == y.offset && x.length == y.length) return 0; // one shared text
    const int c = std::string_view(column.text)
                      .substr(x.offset, x.length)
                      .compare(std::string_view(column.text).substr(y.offset, y.length));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool TzvDataSource::SameAsPrevious(const ColumnKeys& column, std::size_t i) {
    const std::vector<SortKey>& keys = column.keys;
    return i > 0 && keys[i].prefix == keys[i - 1].prefix &&
           (column.number || (keys[i].offset == keys[i - 1].offset && keys[i].length == keys[i - 1].length));
}

bool TzvDataSource::Rankable(const ColumnKeys& column) {
    return !column.number || std::none_of(column.keys.begin(), column.keys.end(), [](const SortKey& key) {
        return std::isnan(std::bit_cast<double>(key.prefix));
    });
}

void TzvDataSource::AddRankEntries(const ColumnKeys& column, std::vector<SortEntry>& entries,
                                   std::size_t from, std::size_t to) {
    // A record whose key is its neighbour's (one shared text, the same number) takes the
    // neighbour's rank: only the first of each run is sorted.
    for (std::size_t i = from; i < to; ++i)
        if (!SameAsPrevious(column, i)) entries.push_back(EntryOf(column, int(i)));
}

quint32 TzvDataSource::AssignRanks(ColumnKeys& column, const std::vector<SortEntry>& sorted, std::size_t from,
                                   std::size_t to, quint32 rank) {
    for (std::size_t k = from; k < to; ++k) {
        if (k > 0 && CompareEntries(column, sorted[k - 1], sorted[k]) != 0) ++rank;
        column.rank[std::size_t(sorted[k].index)] = rank;
    }
    return rank;
}

void TzvDataSource::ShareRanks(ColumnKeys& column, std::size_t from, std::size_t to) {
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i)
        if (SameAsPrevious(column, i)) column.rank[i] = column.rank[i - 1];
}

void TzvDataSource::BuildRanks(ColumnKeys& column) {
    std::vector<quint32>().swap(column.rank);
    column.rankCount = 0;
    if (!Rankable(column)) return;
    if (column.number && RankSmallNumbers(column)) return;
    std::vector<SortEntry> entries;
    entries.reserve(column.keys.size() / 4);
    AddRankEntries(column, entries, 0, column.keys.size());
    std::sort(entries.begin(), entries.end(),
              [&](const SortEntry& a, const SortEntry& b) { return CompareEntries(column, a, b) < 0; });
    column.rank.resize(column.keys.size());
    const quint32 last = AssignRanks(column, entries, 0, entries.size(), 0);
    ShareRanks(column, 0, column.keys.size());
    column.rankCount = entries.empty() ? 0 : last + 1;
}

bool TzvDataSource::RankSmallNumbers(ColumnKeys& column) {
    // Whole numbers below this (track and disc numbers, durations) are their own ranks: no sort.
    constexpr double kLimit = 65536;
    double most = 0;
    for (const SortKey& key : column.keys) {
        const double value = std::bit_cast<double>(key.prefix);
        if (!(value >= 0 && value < kLimit) || value != std::floor(value)) return false;
        most = std::max(most, value);
    }
    column.rank.resize(column.keys.size());
    for (std::size_t i = 0; i < column.keys.size(); ++i)
        column.rank[i] = quint32(std::bit_cast<double>(column.keys[i].prefix));
    column.rankCount = column.keys.empty() ? 0 : quint32(most) + 1;
    return true;
}

std::size_t TzvDataSource::BytesOf(const ColumnKeys& column) {
    return column.keys.capacity() * sizeof(SortKey) + column.text.capacity() +
           column.rank.capacity() * sizeof(quint32);
}

// ---- Idle preparation of sort keys.

void TzvDataSource::SetGridView(QObject* view) {
    gridView_ = view;
    StartIdleWork();
}

bool TzvDataSource::PreparingKeys() const {
    return settleTimer_->isActive() || idleTimer_->isActive();
}

void TzvDataSource::DropIdleColumn() {
    idle_ = IdleWork();
}

void TzvDataSource::StartIdleWork() {
    idleQueue_.clear();
    // Once the budget is full, the list has to change before other columns are tried.
    if (!ShownInGrid() || idleFullAt_ == list_->ChangeSerial()) {
        DropIdleColumn();
        settleTimer_->stop();
        idleTimer_->stop();
        return;
    }
    // The columns a user most likely sorts by come first, then the others left to right.
    std::vector<int> order;
    for (int id : {int(ciTitle), int(ciArtist), int(ciAlbum)})
        if (std::find(columns_.begin(), columns_.end(), id) != columns_.end()) order.push_back(id);
    for (int id : columns_)
        if (RuleOf(id) == SortRule::Text && std::find(order.begin(), order.end(), id) == order.end())
            order.push_back(id);
    if (idle_.id != ciNone && std::find(order.begin(), order.end(), idle_.id) == order.end())
        DropIdleColumn();
    for (int id : order)
        if (id != idle_.id) idleQueue_.push_back(id);
    idleTimer_->stop();
    settleTimer_->start();
}

TzvDataSource::ColumnKeys* TzvDataSource::IdleColumn() {
    if (idle_.owned) return idle_.owned.get();
    for (const auto& column : keyCache_)
        if (column->id == idle_.id && column->serial == idle_.serial &&
            column->keys.size() == list_->Records().size())
            return column.get();
    return nullptr;
}

void TzvDataSource::IdleSlice() {
    QElapsedTimer clock;
    clock.start();
    TzvListReadGuard guard(*list_);
    do {
        if (!IdleStep()) {
            idleTimer_->stop();
            return;
        }
    } while (clock.nsecsElapsed() < idleSliceNs_);
}

bool TzvDataSource::IdleStep() {
    const quint64 serial = list_->ChangeSerial();
    const std::size_t count = list_->Records().size();
    if (idle_.id != ciNone && (idle_.serial != serial || !IdleColumn())) DropIdleColumn(); // the list changed
    if (idle_.id == ciNone) {
        // The next column whose keys or ranks are missing, while the budget has room.
        std::size_t bytes = 0;
        for (const auto& column : keyCache_)
            bytes += BytesOf(*column);
        while (!idleQueue_.empty()) {
            const int id = idleQueue_.front();
            idleQueue_.erase(idleQueue_.begin());
            auto it =
                std::find_if(keyCache_.begin(), keyCache_.end(), [&](const auto& c) { return c->id == id; });
            const bool current =
                it != keyCache_.end() && (*it)->serial == serial && (*it)->keys.size() == count;
            if (current && (*it)->rank.size() == count) continue;
            // Keys and ranks take this much at least, before their texts.
            const std::size_t least = count * (sizeof(SortKey) + sizeof(quint32));
            if (bytes + least > kSpareBytes || keyCache_.size() >= sortKeys_.size() + kSpareColumns) {
                idleFullAt_ = serial;
                return false;
            }
            idle_.id = id;
            idle_.serial = serial;
            if (current) {
                idle_.phase = 2; // kept keys that lost their ranks after an edit
                idle_.from.reserve(count);
            } else {
                idle_.owned = std::make_unique<ColumnKeys>();
                idle_.owned->id = id;
                BeginKeys(*idle_.owned);
            }
            return true;
        }
        return false; // every column is prepared
    }
    ColumnKeys& column = *IdleColumn();
    const std::size_t step = idleStep_;
    // Each step touches a bounded amount of memory: fresh pages are costly on a large list.
    switch (idle_.phase) {
    case 0: { // fold the keys
        const std::size_t to = std::min(idle_.next + step, count);
        FillKeys(column, idle_.next, to);
        idle_.next = to;
        std::size_t bytes = BytesOf(column);
        for (const auto& kept : keyCache_)
            bytes += BytesOf(*kept);
        if (bytes > kSpareBytes) { // this column does not fit: the preparation ends here
            DropIdleColumn();
            idleQueue_.clear();
            idleFullAt_ = serial;
            return false;
        }
        if (to == count) idle_.phase = 1;
        return true;
    }
    case 1: { // the text without its spare room, copied a part at a time
        if (idle_.text.capacity() < column.text.size()) idle_.text.reserve(column.text.size());
        const std::size_t part = std::min<std::size_t>(step * 64, column.text.size() - idle_.text.size());
        idle_.text.append(column.text, idle_.text.size(), part);
        if (idle_.text.size() == column.text.size()) {
            column.text.swap(idle_.text);
            std::string().swap(idle_.text);
            idle_.phase = 2;
            idle_.next = 0;
            idle_.from.reserve(count);
        }
        return true;
    }
    case 2: { // the keys to sort
        const std::size_t to = std::min(idle_.next + 4 * step, count);
        AddRankEntries(column, idle_.from, idle_.next, to);
        idle_.next = to;
        if (to == count) {
            idle_.phase = 3;
            idle_.next = 0;
        }
        return true;
    }
    case 3: { // sort runs of step entries
        auto& entries = idle_.from;
        const std::size_t to = std::min(idle_.next + step, entries.size());
        std::sort(entries.begin() + std::ptrdiff_t(idle_.next), entries.begin() + std::ptrdiff_t(to),
                  [&](const SortEntry& a, const SortEntry& b) { return CompareEntries(column, a, b) < 0; });
        idle_.next = to;
        if (to == entries.size()) {
            idle_.phase = 4;
            idle_.next = 0;
            idle_.width = step;
            idle_.pairStart = 0;
            idle_.to.reserve(entries.size());
        }
        return true;
    }
    case 4: { // merge pairs of neighbouring runs, a part of a pair a step
        auto& in = idle_.from;
        auto& out = idle_.to;
        const std::size_t n = in.size();
        if (idle_.width >= n) {
            std::vector<SortEntry>().swap(idle_.to);
            column.rank.resize(count);
            idle_.phase = 5;
            idle_.next = 0;
            idle_.rank = 0;
            return true;
        }
        // The pair of runs pairStart..mid-1 and mid..hi-1: out holds the pairs before it and what
        // is merged of it, the left run from i = idle_.next on, the right run from j on.
        const std::size_t mid = std::min(idle_.pairStart + idle_.width, n);
        const std::size_t hi = std::min(idle_.pairStart + 2 * idle_.width, n);
        std::size_t i = idle_.next, j = mid + out.size() - i;
        const std::size_t limit = out.size() + 4 * step;
        while (out.size() < limit && (i < mid || j < hi)) {
            if (j == hi || (i < mid && CompareEntries(column, in[j], in[i]) >= 0))
                out.push_back(in[i++]);
            else
                out.push_back(in[j++]);
        }
        idle_.next = i;
        if (i == mid && j == hi) { // the pair is merged
            idle_.pairStart = hi;
            idle_.next = hi;
            if (hi == n) {
                in.swap(out);
                out.clear();
                idle_.width *= 2;
                idle_.pairStart = 0;
                idle_.next = 0;
            }
        }
        return true;
    }
    case 5: { // the ranks of the sorted keys
        const std::size_t to = std::min(idle_.next + 4 * step, idle_.from.size());
        idle_.rank = AssignRanks(column, idle_.from, idle_.next, to, idle_.rank);
        idle_.next = to;
        if (to == idle_.from.size()) {
            column.rankCount = idle_.from.empty() ? 0 : idle_.rank + 1;
            std::vector<SortEntry>().swap(idle_.from);
            idle_.phase = 6;
            idle_.next = 0;
        }
        return true;
    }
    case 6: { // records sharing their neighbour's key take its rank
        const std::size_t to = std::min(idle_.next + 4 * step, count);
        ShareRanks(column, idle_.next, to);
        idle_.next = to;
        if (to == count) idle_.phase = 7;
        return true;
    }
    default: { // a folded column joins the kept ones
        if (idle_.owned) {
            // A click may have made this column meanwhile: the kept one stays.
            const bool kept = std::any_of(keyCache_.begin(), keyCache_.end(),
                                          [&](const auto& c) { return c->id == idle_.id; });
            if (!kept) keyCache_.push_back(std::move(idle_.owned));
        }
        DropIdleColumn();
        return true;
    }
    }
}

void TzvDataSource::UpdateKeys(int index) {
    // The keys carry over only when this record's change is the one change since they were
    // made and it has been announced (no other change waits for its notification).
    const quint64 serial = list_->ChangeSerial();
    const bool oneChange = list_->ChangeKind() == kChangeNone;
    const TzvTrack* track = list_->Get(index);
    for (const auto& column : keyCache_) {
        if (column->serial == serial) continue;
        if (!track || !oneChange || column->serial + 1 != serial ||
            column->keys.size() != list_->Records().size()) {
            column->serial = ~quint64(0); // made again when next needed
            continue;
        }
        FillKey(*column, *track, std::size_t(index));
        std::vector<quint32>().swap(column->rank); // ranked again when next sorted by
        column->serial = serial;
        // Replaced texts pile up after many edits: make the column again once half is stale.
        if (column->staleText > column->text.size() / 2) BuildKeys(*column);
    }
}

bool TzvDataSource::KeysCurrent() const {
    return std::all_of(sortKeys_.begin(), sortKeys_.end(),
                       [&](const ColumnKeys* c) { return c->serial == list_->ChangeSerial(); });
}

int TzvDataSource::CompareIn(const ColumnKeys& column, int a, int b) {
    return CompareEntries(column, EntryOf(column, a), EntryOf(column, b));
}

bool TzvDataSource::Less(int a, int b) const {
    for (std::size_t k = 0; k < sortKeys_.size(); ++k) {
        const int c = CompareKeys(k, a, b);
        if (c != 0) return orderColumns_[k].Order == Qt::AscendingOrder ? c < 0 : c > 0;
    }
    return false;
}

void TzvDataSource::Rebuild() {
    const auto& records = list_->Records();
    const int count = int(records.size());
    seenSerial_ = list_->ChangeSerial();
    const bool textFilter = !foldedFilter_.empty();
    if (textFilter && (haySerial_ != seenSerial_ || hayRanges_.size() != std::size_t(count))) BuildHaystack();

    rows_.clear();
    rows_.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const TzvTrack* track = records[std::size_t(i)];
        if (textFilter && !TextPasses(HaystackOf(i))) continue;
        if (Passes(*track)) rows_.push_back(i);
    }
    rows_.shrink_to_fit();

    PrepareSortKeys();
    // Stable sorts from the least significant column to the most significant one give the
    // order of one stable sort on all columns, with only compact one-column compares.
    for (std::size_t k = orderColumns_.size(); k-- > 0;)
        SortRowsBy(k);
}

void TzvDataSource::SortRowsBy(std::size_t level) {
    const ColumnKeys& column = *sortKeys_[level];
    const bool ascending = orderColumns_[level].Order == Qt::AscendingOrder;
    if (column.rank.size() == column.keys.size()) {
        // A counting sort by rank: stable, and one pass over the rows.
        auto slot = [&](int i) {
            const quint32 rank = column.rank[std::size_t(i)];
            return ascending ? rank : column.rankCount - 1 - rank;
        };
        std::vector<quint32> start(std::size_t(column.rankCount) + 1, 0);
        for (int i : rows_)
            ++start[slot(i) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        std::vector<int> sorted(rows_.size());
        for (int i : rows_)
            sorted[start[slot(i)]++] = i;
        rows_.swap(sorted);
        return;
    }
    std::vector<SortEntry> entries;
    entries.reserve(rows_.size());
    for (int i : rows_)
        entries.push_back(EntryOf(column, i));
    std::stable_sort(entries.begin(), entries.end(), [&](const SortEntry& a, const SortEntry& b) {
        const int c = CompareEntries(column, a, b);
        return ascending ? c < 0 : c > 0;
    });
    for (std::size_t k = 0; k < entries.size(); ++k)
        rows_[k] = entries[k].index;
}

// ---- Visible rows.

TzvTrack* TzvDataSource::RecordAt(int row) const {
    if (row < 0 || row >= int(rows_.size())) return nullptr;
    return list_->Get(rows_[std::size_t(row)]);
}

int TzvDataSource::RowOf(const TzvTrack* track) const {
    const int index = list_->IndexOf(track);
    if (index < 0) return -1;
    const auto it = std::find(rows_.begin(), rows_.end(), index);
    return it == rows_.end() ? -1 : int(it - rows_.begin());
}

std::vector<int> TzvDataSource::RowsOf(const std::vector<TzvTrack*>& tracks) const {
    std::vector<int> result(tracks.size(), -1);
    if (tracks.empty()) return result;
    std::unordered_map<const TzvTrack*, std::size_t> wanted;
    wanted.reserve(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i)
        wanted.emplace(tracks[i], i);
    TzvListReadGuard guard(*list_);
    const auto& records = list_->Records();
    std::size_t found = 0;
    for (std::size_t row = 0; row < rows_.size() && found < wanted.size(); ++row) {
        const std::size_t index = std::size_t(rows_[row]);
        if (index >= records.size()) continue;
        const auto it = wanted.find(records[index]);
        if (it == wanted.end() || result[it->second] >= 0) continue;
        result[it->second] = int(row);
        ++found;
    }
    return result;
}

std::vector<TzvTrack*> TzvDataSource::RecordsAt(const std::vector<int>& rows) const {
    std::vector<TzvTrack*> result;
    result.reserve(rows.size());
    TzvListReadGuard guard(*list_);
    const auto& records = list_->Records();
    for (int row : rows) {
        if (row < 0 || row >= int(rows_.size())) continue;
        const std::size_t index = std::size_t(rows_[std::size_t(row)]);
        if (index < records.size()) result.push_back(records[index]);
    }
    return result;
}

std::vector<TzvTrack*> TzvDataSource::FilteredTracks() const {
    TzvListReadGuard guard(*list_);
    // A caller may come before the list's notification has reached this data source.
    if (list_->ChangeSerial() != seenSerial_) const_cast<TzvDataSource*>(this)->FullRefresh();
    std::vector<TzvTrack*> tracks;
    tracks.reserve(rows_.size());
    for (int i : rows_)
        if (std::size_t(i) < list_->Records().size()) tracks.push_back(list_->Records()[std::size_t(i)]);
    return tracks;
}

void TzvDataSource::ListChanged(int kind, int index) {
    if (kind == kChangeTrack && index >= 0) {
        bool moved = false;
        int row = -1;
        {
            TzvListReadGuard guard(*list_);
            const TzvTrack* track = list_->Get(index);
            if (!track) {
                // The row named by the notification is gone: show the list as it is now.
                WriteLog(QStringLiteral("Error! Provider coud not be accessed, Tracklist: ") + list_->Name(),
                         QStringLiteral("TzvDataSource"));
                moved = true;
            } else {
                UpdateKeys(index);
                seenSerial_ = list_->ChangeSerial();
                const bool textFilter = !foldedFilter_.empty();
                if (textFilter && std::size_t(index) < hayRanges_.size()) {
                    UpdateHaystack(index);
                    haySerial_ = seenSerial_;
                }
                const bool passes = (!textFilter || TextPasses(HaystackOf(index))) && Passes(*track);
                const auto it = std::find(rows_.begin(), rows_.end(), index);
                row = it == rows_.end() ? -1 : int(it - rows_.begin());
                if (passes != (row >= 0)) {
                    moved = true;
                } else if (row >= 0 && !KeysCurrent()) {
                    moved = true; // more than this record changed: its neighbours tell nothing
                } else if (row >= 0 && !orderColumns_.empty()) {
                    const bool afterPrevious = row == 0 || !Less(index, rows_[std::size_t(row - 1)]);
                    const bool beforeNext =
                        row + 1 == int(rows_.size()) || !Less(rows_[std::size_t(row + 1)], index);
                    moved = !(afterPrevious && beforeNext);
                }
            }
        }
        if (moved) {
            FullRefresh();
        } else {
            if (row >= 0) emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
            StartIdleWork(); // kept columns lost their ranks
        }
    } else {
        FullRefresh();
    }
    emit Refreshed();
}

// ---- QAbstractTableModel.

int TzvDataSource::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int TzvDataSource::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TzvDataSource::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= int(columns_.size())) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    TzvListReadGuard guard(*list_);
    const TzvTrack* track = RecordAt(index.row());
    if (!track) return {};
    const int id = columns_[std::size_t(index.column())];
    return role == Qt::DisplayRole ? QVariant(DisplayText(*track, id)) : Value(*track, id);
}

bool TzvDataSource::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.column() >= int(columns_.size())) return false;
    TzvTrack* track = RecordAt(index.row());
    // The list's notification refreshes the row (and moves it when its place changed).
    return track && SetValue(*track, columns_[std::size_t(index.column())], value);
}

Qt::ItemFlags TzvDataSource::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.column() >= int(columns_.size())) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (IsEditable(columns_[std::size_t(index.column())])) result |= Qt::ItemIsEditable;
    return result;
}

QVariant TzvDataSource::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= int(columns_.size())) return {};
    return Caption(columns_[std::size_t(section)]);
}

bool TzvDataSource::insertRows(int, int count, const QModelIndex& parent) {
    if (parent.isValid() || count <= 0) return false;
    {
        TzvListWriteGuard bracket(*list_);
        for (int i = 0; i < count; ++i)
            list_->AddNew();
    }
    FullRefresh();
    return true;
}

bool TzvDataSource::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || count <= 0 || row < 0 || row + count > int(rows_.size())) return false;
    std::vector<TzvTrack*> records;
    {
        TzvListReadGuard guard(*list_);
        for (int r = row; r < row + count; ++r)
            if (TzvTrack* track = RecordAt(r)) records.push_back(track);
    }
    list_->RemoveTracks(records);
    FullRefresh();
    return true;
}
