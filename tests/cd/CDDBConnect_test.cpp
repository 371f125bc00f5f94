// A CDDB lookup against a server on 127.0.0.1, as TCDDBConnect runs it.

#include "FakeCddbServer.h"
#include "TestSupport.h"
#include "cd/CDDBConnect_zv.h"
#include "core/Singletons_zv.h"

#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(CDDBConnectTest, AHugeEntryIsParsedOffTheMainThreadWithEveryTitleInItsPlace) {
    TestHome home;
    CapturedBoxes boxes;
    FakeCddbServer server;
    TzvCDDBSettings::Instance().SetServerURL(server.BaseUrl());

    // Close to the size limit of an answer: 50,000 titles, the highest numbers first, so the
    // titles have to be put in order by number. A repeated name keeps its first value, and
    // names that only look like numbers (a leading zero, too large) are not titles.
    constexpr int kTitles = 50000;
    QByteArray entry = "210 rock 0d000603 CD database entry follows\r\nDTITLE=Band / Album\r\n";
    for (int n = kTitles - 1; n >= 0; --n)
        entry += "TTITLE" + QByteArray::number(n) + '=' + QByteArray::number(n) + "\r\n";
    entry += "TTITLE7=again\r\nTTITLE0012=zero\r\nTTITLE99999999999=big\r\n.\r\n";
    ASSERT_LT(entry.size(), 1 << 20);
    server.Answer(QStringLiteral("cddb+query"), "200 rock 0d000603 Band / Album\r\n");
    server.Answer(QStringLiteral("cddb+read"), entry);

    QStringList expected;
    for (int n = 0; n < kTitles; ++n)
        expected << QString::number(n);
    {
        TCDDBConnect lookup;
        lookup.SetIdentification(QStringLiteral("0d000603 3 150 300 525 8"));
        std::optional<bool> named;
        ASSERT_TRUE(lookup.QueryAndRead(nullptr, [&](bool result) { named = result; }));
        ASSERT_TRUE(WaitFor([&] { return named.has_value(); }, 30000));
        EXPECT_TRUE(*named);
        EXPECT_EQ(lookup.DiscArtist, QStringLiteral("Band"));
        EXPECT_EQ(lookup.DiscTitle, QStringLiteral("Album"));
        EXPECT_TRUE(lookup.TrackTitles == expected) << lookup.TrackTitles.size() << " titles";
        EXPECT_NE(lookup.ParsedOn, std::thread::id());
        EXPECT_NE(lookup.ParsedOn, std::this_thread::get_id()) << "parsed on the main thread";
    }
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(u'\n').toStdString();
    TzvSingletons::FreeAll();
}

} // namespace
