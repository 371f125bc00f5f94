#include "cd/CDDBConnect_zv.h"

#include "core/CodePage_zv.h"
#include "core/HttpClient_zv.h"
#include "core/Log_zv.h"
#include "core/MessageBox_zv.h"
#include "core/Singletons_zv.h"
#include "core/SynchedThreads.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

const QString kModule = QStringLiteral("CDDB");

QString FirstWord(const QString& line) {
    return line.section(u' ', 0, 0, QString::SectionSkipEmpty);
}

/// The value of the first line "name=value" whose name equals name without regard to case;
/// none when there is no such line.
std::optional<QString> Value(const QStringList& lines, const QString& name) {
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && line.left(equals).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1);
    }
    return std::nullopt;
}

/// Splits "artist / title" at the first "/"; without one both are the whole text.
void SplitArtistTitle(const QString& text, QString& artist, QString& title) {
    const qsizetype slash = text.indexOf(u'/');
    artist = slash < 0 ? text : text.left(slash).trimmed();
    title = slash < 0 ? text : text.mid(slash + 1).trimmed();
}

} // namespace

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
    // The worker touches nothing but response_ and the cancel flag: the object outlives it (the
    // destructor waits), and the main thread reads response_ only after the worker ended.
    worker_ = std::make_unique<TSimpleThread>(false, [this, url = RequestUrl(command), options] {
        response_ = zv::http::Get(url, options, [this] { return cancelled_.load(); });
    });
    connect(worker_.get(), &QThread::finished, this, &TCDDBConnect::RequestEnded, Qt::QueuedConnection);
    worker_->start(QThread::LowPriority);
}

void TCDDBConnect::RequestEnded() {
    if (!worker_) return;
    worker_->wait();
    const std::exception_ptr error = worker_->Error();
    worker_.reset();
    if (cancelled_) {
        Finish(false);
        return;
    }
    bool ok = false;
    try {
        if (error) std::rethrow_exception(error);
        if (response_.status < 200 || response_.status > 299)
            throw zv::http::EHttpError(QStringLiteral("HTTP/1.1 %1").arg(response_.status));
        const QString text = FromCodePage(response_.body);
        bool number = false;
        const int code = text.left(3).toInt(&number);
        ResponseCode = number ? code : 0;
        Lines = text.mid(4).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        // The line break that ends the body is not a line of its own.
        if (!Lines.isEmpty() && Lines.last().isEmpty()) Lines.removeLast();
        ok = true;
    } catch (const std::exception& e) {
        Lines = QStringList{ExceptionText(e)};
    }
    response_ = {};
    (this->*answered_)(ok);
}

void TCDDBConnect::Read(const QString& category, const QString& discId) {
    Request(QStringLiteral("cddb+read+") + category + u'+' + discId, &TCDDBConnect::ReadAnswered);
}

void TCDDBConnect::ReadAnswered(bool ok) {
    if (!ok || ResponseCode != 210) {
        Finish(false);
        return;
    }
    SplitArtistTitle(Value(Lines, QStringLiteral("DTITLE")).value_or(QString()), DiscArtist, DiscTitle);
    TrackTitles.clear();
    for (int n = 0;; ++n) {
        const std::optional<QString> title = Value(Lines, QStringLiteral("TTITLE") + QString::number(n));
        if (!title || title->isEmpty()) break;
        TrackTitles << *title;
    }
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
