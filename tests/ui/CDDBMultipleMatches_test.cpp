// The dialog that picks one of several CDDB entries, driven as a user drives it.

#include "ui/cd/CDDBMultipleMatchesFrm.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QStringList kTitles = {QStringLiteral("The Band / First Album"), QStringLiteral("The Band / Live"),
                             QStringLiteral("Other Band / First Album")};

/// Runs the program's chooser and, once its dialog is up, lets user act on it.
std::optional<int> Choose(const std::function<void(TCDDBMultipleMatchesForm&)>& user) {
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<TCDDBMultipleMatchesForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        user(*form);
        if (form->isVisible()) form->reject(); // a failed step must not leave the test waiting
    });
    TzvCDDBMatchDialog chooser;
    return chooser.ChooseMatch(kTitles);
}

QListWidget& List(TCDDBMultipleMatchesForm& form) {
    return *form.findChild<QListWidget*>(QStringLiteral("lbMatches"));
}
QPushButton& Button(TCDDBMultipleMatchesForm& form, const char* name) {
    return *form.findChild<QPushButton*>(QString::fromLatin1(name));
}

TEST(CDDBMultipleMatches, OkGivesTheSelectedEntryCancelGivesNone) {
    const std::optional<int> chosen = Choose([](TCDDBMultipleMatchesForm& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Multiple matches found"));
        QListWidget& list = List(form);
        ASSERT_EQ(list.count(), 3);
        EXPECT_EQ(list.item(2)->text(), kTitles[2]);
        // Nothing is chosen until the user selects an entry.
        EXPECT_FALSE(Button(form, "btnOK").isEnabled());
        list.setCurrentRow(1);
        EXPECT_TRUE(Button(form, "btnOK").isEnabled());
        if (qEnvironmentVariableIsSet("ZEVO_SCREENSHOTS"))
            form.grab().save(qEnvironmentVariable("ZEVO_SCREENSHOTS") + QStringLiteral("/cddb-matches.png"));
        QTest::mouseClick(&Button(form, "btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(chosen, 1);

    const std::optional<int> cancelled = Choose([](TCDDBMultipleMatchesForm& form) {
        List(form).setCurrentRow(2);
        QTest::mouseClick(&Button(form, "btnCancel"), Qt::LeftButton);
    });
    EXPECT_EQ(cancelled, std::nullopt);

    const std::optional<int> closed = Choose([](TCDDBMultipleMatchesForm& form) {
        List(form).setCurrentRow(0);
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    EXPECT_EQ(closed, std::nullopt);
}

} // namespace
