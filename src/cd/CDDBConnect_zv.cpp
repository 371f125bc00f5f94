#include "cd/CDDBConnect_zv.h"

#include "core/CodePage_zv.h"
#include "core/HttpClient_zv.h"
#include "core/Log_zv.h"
#include "core/MessageBox_zv.h"
#include "core/Singletons_zv.h"
#include "core/SynchedThreads.h"

#include <QRegularExpression>
#include <QUrl>
#include <utility>
#include <vector>

namespace {

const QString kModule = QStringLiteral("CDDB");

QString FirstWord(const QString& line) {
    return line.section(u' ', 0, 0, QString::SectionSkipEmpty);
}

/// n when text is the decimal form of a number n from 0 to limit - 1 as QString::number writes it
/// (no sign, no leading zero); none otherwise.
std::optional<int> TitleNumber(QStringView text, qsizetype limit) {
    if (text.isEmpty() || text.size() > 9 || (text.size() > 1 && text[0] == u'0')) return std::nullopt;
    int n = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n < limit ? std::optional<int>(n) : std::nullopt;
}

/// Splits "artist / title" at the first "/"; without one both are the whole text.
void SplitArtistTitle(const QString& text, QString& artist, QString& title) {
    const qsizetype slash = text.indexOf(u'/');
    artist = slash < 0 ? text : text.left(slash).trimmed();
    title = slash < 0 ? text : text.mid(slash + 1).trimmed();
}

} // namespace

TzvCDDBAnswer ParseCDDBAnswer(const QByteArray& body) {
    TzvCDDBAnswer answer;
    answer.ok = true;
    const QString text = FromCodePage(body);
    bool number = false;
    const int code = text.left(3).toInt(&number);
    answer.code = number ? code : 0;
    answer.lines = text.mid(4).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // The line break that ends the body is not a line of its own.
    if (!answer.lines.isEmpty() && answer.lines.last().isEmpty()) answer.lines.removeLast();

    // One pass: the first line of each title number is kept by number. There cannot be more
    // titles in a row than lines, so larger numbers are never reached.
    std::vector<std::optional<QString>> titles;
    for (const QString& line : std::as_const(answer.lines)) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0) continue;
        const QStringView name = QStringView(line).left(equals);
        if (!answer.discLine && name.compare(u"DTITLE", Qt::CaseInsensitive) == 0) {
            answer.discLine = line.mid(equals + 1);
        } else if (name.size() > 6 && name.left(6).compare(u"TTITLE", Qt::CaseInsensitive) == 0) {
            const std::optional<int> n = TitleNumber(name.mid(6), answer.lines.size());
            if (!n) continue;
            if (size_t(*n) >= titles.size()) titles.resize(size_t(*n) + 1);
            if (!titles[size_t(*n)]) titles[size_t(*n)] = line.mid(equals + 1);
        }
    }
    for (const std::optional<QString>& title : titles) {
        if (!title || title->isEmpty()) break;
        answer.trackTitles << *title;
    }
    return answer;
}

// ---- TzvCDDBSettings.

TzvCDDBSettings::TzvCDDBSettings() {
    SetSection(QStringLiteral("CDDB"));
    SetStoresSettings(true);
}

TzvCDDBSettings& TzvCDDBSettings::Instance() {
    return TzvSingleton<TzvCDDBSettings>::Instance();
}

// ---- TCDDBConnect.

TCDDBConnect::TCDDBConnect() {
    const TzvCDDBSettings& settings = TzvCDDBSettings::Instance();
    ServerURL = settings.ServerURL();
    ProxyServer = settings.ProxyServer();
    ProxyPort = settings.ProxyPort();
}

void TCDDBConnect::SetIdentification(const QString& id) {
    DiscId = FirstWord(id);
    QueryArgument = id;
    QueryArgument.replace(u' ', u'+');
}

QString TCDDBConnect::RequestUrl(const QString& command) const {
    // Every word is percent-encoded: words taken from a server's answer (category, disc id)
    // can never add parameters or change the command. Ordinary words are letters and digits,
    // which stay as they are.
    const auto encode = [](const QStringList& words) {
        QStringList encoded;
        for (const QString& word : words)
            encoded << QString::fromLatin1(QUrl::toPercentEncoding(word));
        return encoded.join(u'+');
    };
    QString base = ServerURL.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/~cddb/cddb.cgi?cmd=") + encode(command.split(u'+')) +
           QStringLiteral("&hello=") + encode({User, Host, ClientName, ClientVersion}) +
           QStringLiteral("&proto=4");
}

TCDDBConnect::~TCDDBConnect() {
    Cancel();
    if (worker_) worker_->wait();
}

void TCDDBConnect::Cancel() {
    cancelled_ = true;
}

void TCDDBConnect::Request(const QString& command, Step answered) {
    ResponseCode = 0;
    Lines.clear();
    zv::http::Options options;
    options.maxRedirects = 5;
    if (!ProxyServer.trimmed().isEmpty())
        options.proxy = ProxyPort > 0 ? QStringLiteral("%1:%2").arg(ProxyServer.trimmed()).arg(ProxyPort)
                                      : ProxyServer.trimmed();
    answered_ = answered;
    // The worker touches nothing but answer_, ParsedOn and the cancel flag: the object outlives
    // it (the destructor waits), and the main thread reads them only after the worker ended.
    worker_ = std::make_unique<TSimpleThread>(false, [this, url = RequestUrl(command), options] {
        try {
            const zv::http::Response response =
                zv::http::Get(url, options, [this] { return cancelled_.load(); });
            if (response.status < 200 || response.status > 299)
                throw zv::http::EHttpError(QStringLiteral("HTTP/1.1 %1").arg(response.status));
            if (cancelled_) return;
            answer_ = ParseCDDBAnswer(response.body);
            ParsedOn = std::this_thread::get_id();
        } catch (const std::exception& e) {
            answer_ = {};
            answer_.lines = QStringList{ExceptionText(e)};
        }
    });
    connect(worker_.get(), &QThread::finished, this, &TCDDBConnect::RequestEnded, Qt::QueuedConnection);
    worker_->start(QThread::LowPriority);
}

void TCDDBConnect::RequestEnded() {
    if (!worker_) return;
    worker_->wait();
    worker_.reset();
    TzvCDDBAnswer answer = std::exchange(answer_, {});
    if (cancelled_) {
        Finish(false);
        return;
    }
    ResponseCode = answer.code;
    Lines = std::move(answer.lines);
    discLine_ = std::move(answer.discLine);
    trackTitles_ = std::move(answer.trackTitles);
    (this->*answered_)(answer.ok);
}

void TCDDBConnect::Read(const QString& category, const QString& discId) {
    Request(QStringLiteral("cddb+read+") + category + u'+' + discId, &TCDDBConnect::ReadAnswered);
}

void TCDDBConnect::ReadAnswered(bool ok) {
    if (!ok || ResponseCode != 210) {
        Finish(false);
        return;
    }
    SplitArtistTitle(discLine_.value_or(QString()), DiscArtist, DiscTitle);
    TrackTitles = std::move(trackTitles_);
    Finish(true);
}

void TCDDBConnect::Finish(bool named) {
    busy_ = false;
    if (cancelled_) return;
    // done may start the owner's next work; nothing of this object is used after it.
    const std::function<void(bool)> done = std::move(done_);
    done_ = nullptr;
    if (done) done(named);
}

bool TCDDBConnect::QueryAndRead(IzvCDDBMatchChooser* chooser, std::function<void(bool named)> done) {
    if (ServerURL.trimmed().isEmpty()) {
        // No server is set: the disc keeps generic titles, without an error box on every disc.
        WriteLog(QStringLiteral("Warning! No CDDB server is set; the disc is not looked up"), kModule);
        return false;
    }
    chooser_ = chooser;
    done_ = std::move(done);
    busy_ = true;
    Request(QStringLiteral("cddb+query+") + QueryArgument, &TCDDBConnect::QueryAnswered);
    return true;
}

void TCDDBConnect::QueryAnswered(bool ok) {
    if (!ok) {
        ShowError(QStringLiteral("Unable to connect to the CDDB server\r\n\r\nReturned error: %1")
                      .arg(Lines.join(QStringLiteral("\r\n"))));
        Finish(false);
        return;
    }
    switch (ResponseCode) {
    case 200:
        Category = FirstWord(Lines.value(0));
        Read(Category, DiscId);
        return;
    case 202:
        ShowInfo(QStringLiteral("This disc isn't listed in de FreeDB database... Sorry about that!"));
        Finish(false);
        return;
    case 210:
    case 211: {
        QStringList entries;
        for (int i = 1; i < Lines.size() && Lines[i] != u"."; ++i)
            entries << Lines[i];
        QStringList titles;
        for (const QString& entry : entries)
            titles << entry.section(u' ', 2, -1, QString::SectionSkipEmpty);
        const std::optional<int> chosen = chooser_ ? chooser_->ChooseMatch(titles) : std::nullopt;
        // The chooser runs its own event loop: the lookup may have been dropped meanwhile.
        if (cancelled_ || !chosen || *chosen < 0 || *chosen >= entries.size()) {
            Finish(false);
            return;
        }
        const QString& entry = entries[*chosen];
        Category = FirstWord(entry);
        Read(Category, entry.section(u' ', 1, 1, QString::SectionSkipEmpty));
        return;
    }
    default:
        ShowError(QStringLiteral("CDDB returned unexpected response - ") +
                  Lines.join(QStringLiteral("\r\n")));
        Finish(false);
        return;
    }
}
