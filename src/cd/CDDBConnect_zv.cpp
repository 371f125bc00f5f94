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

bool TCDDBConnect::Request(const QString& command) {
    ResponseCode = 0;
    Lines.clear();
    zv::http::Options options;
    options.maxRedirects = 5;
    if (!ProxyServer.trimmed().isEmpty())
        options.proxy = ProxyPort > 0 ? QStringLiteral("%1:%2").arg(ProxyServer.trimmed()).arg(ProxyPort)
                                      : ProxyServer.trimmed();
    try {
        // The request runs on a worker thread while events keep being handled, so a slow or
        // silent server never freezes the window.
        zv::http::Response response;
        const QString url = RequestUrl(command);
        TSimpleThread* running = nullptr;
        RunInWaitThread(running, false, [&] { response = zv::http::Get(url, options); });
        if (response.status < 200 || response.status > 299)
            throw zv::http::EHttpError(QStringLiteral("HTTP/1.1 %1").arg(response.status));
        const QString text = FromCodePage(response.body);
        bool number = false;
        const int code = text.left(3).toInt(&number);
        ResponseCode = number ? code : 0;
        Lines = text.mid(4).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        // The line break that ends the body is not a line of its own.
        if (!Lines.isEmpty() && Lines.last().isEmpty()) Lines.removeLast();
        return true;
    } catch (const EZevoError& e) {
        Lines = QStringList{e.Message()};
        return false;
    }
}

bool TCDDBConnect::Read(const QString& category, const QString& discId) {
    if (!Request(QStringLiteral("cddb+read+") + category + u'+' + discId) || ResponseCode != 210)
        return false;
    SplitArtistTitle(Value(Lines, QStringLiteral("DTITLE")).value_or(QString()), DiscArtist, DiscTitle);
    TrackTitles.clear();
    for (int n = 0;; ++n) {
        const std::optional<QString> title = Value(Lines, QStringLiteral("TTITLE") + QString::number(n));
        if (!title || title->isEmpty()) break;
        TrackTitles << *title;
    }
    return true;
}

bool TCDDBConnect::QueryAndRead(IzvCDDBMatchChooser* chooser) {
    if (ServerURL.trimmed().isEmpty()) {
        // No server is set: the disc keeps generic titles, without an error box on every disc.
        WriteLog(QStringLiteral("Warning! No CDDB server is set; the disc is not looked up"), kModule);
        return false;
    }
    if (!Request(QStringLiteral("cddb+query+") + QueryArgument)) {
        ShowError(QStringLiteral("Unable to connect to the CDDB server\r\n\r\nReturned error: %1")
                      .arg(Lines.join(QStringLiteral("\r\n"))));
        return false;
    }
    switch (ResponseCode) {
    case 200:
        Category = FirstWord(Lines.value(0));
        return Read(Category, DiscId);
    case 202:
        ShowInfo(QStringLiteral("This disc isn't listed in de FreeDB database... Sorry about that!"));
        return false;
    case 210:
    case 211: {
        QStringList entries;
        for (int i = 1; i < Lines.size() && Lines[i] != u"."; ++i)
            entries << Lines[i];
        QStringList titles;
        for (const QString& entry : entries)
            titles << entry.section(u' ', 2, -1, QString::SectionSkipEmpty);
        const std::optional<int> chosen = chooser ? chooser->ChooseMatch(titles) : std::nullopt;
        if (!chosen || *chosen < 0 || *chosen >= entries.size()) return false;
        const QString& entry = entries[*chosen];
        Category = FirstWord(entry);
        return Read(Category, entry.section(u' ', 1, 1, QString::SectionSkipEmpty));
    }
    default:
        ShowError(QStringLiteral("CDDB returned unexpected response - ") +
                  Lines.join(QStringLiteral("\r\n")));
        return false;
    }
}
