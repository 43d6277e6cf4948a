/*
 * Runs handlers that return or throw through forms::runHandler and checks the returned flag and
 * the message box shown, if there is one. The handlers sit in one static table, and the
 * parameterized test picks its row by index. A watcher that answers message boxes is installed
 * before each call and records what it saw in a SeenMessage, which the expectations then read. The
 * last test checks an information box the same way, without a handler.
 */
#include "forms/abort.h"
#include "forms/handlerguard.h"
#include "forms/messages.h"

#include "db/errors.h"
#include "tests/common/modal.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

struct ThrowCase
{
    const char *name;
    std::function<void()> handler;
    bool completes;
    bool showsBox;
    QString message;
};

class RunHandlerTest : public ::testing::TestWithParam<int>
{
};

const std::vector<ThrowCase> &throwCases()
{
    static const std::vector<ThrowCase> cases = {
        {"returns", [] {}, true, false, {}},
        {"silent abort", [] { throw forms::Abort(); }, false, false, {}},
        {"database error",
         [] {
             throw db::DatabaseError(QStringLiteral("ORA-00942: tabela ou visão não existe"),
                                     QStringLiteral("SELECT 1 FROM X"));
         },
         false, true, QStringLiteral("ORA-00942: tabela ou visão não existe")},
        {"std exception", [] { throw std::runtime_error("'1,5' is not a valid integer value"); },
         false, true, QStringLiteral("'1,5' is not a valid integer value")},
        {"anything else", [] { throw 42; }, false, true, QStringLiteral("Erro desconhecido")},
    };
    return cases;
}

TEST_P(RunHandlerTest, EndsEveryKindOfExceptionInOnePlace)
{
    const ThrowCase &c = throwCases().at(GetParam());
    SCOPED_TRACE(c.name);
    QWidget parent;
    parent.show();
    r10test::SeenMessage seen;
    auto watch = r10test::answerMessageBox(seen);
    const bool completed = forms::runHandler(&parent, c.handler);
    // The watcher holds a reference to seen, so it is released before the results are read.
    watch.reset();
    EXPECT_EQ(completed, c.completes);
    EXPECT_EQ(seen.seen, c.showsBox);
    if (c.showsBox) {
        EXPECT_EQ(seen.text, c.message);
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(seen.buttonCount, 1);
        EXPECT_EQ(seen.title, forms::warningTitle());
    }
}

// Range(0, 5) gives the indices 0 to 4, one per row of throwCases(). A sixth row would not run
// until this bound is raised.
INSTANTIATE_TEST_SUITE_P(Kinds, RunHandlerTest, ::testing::Range(0, 5));

TEST(MessagesTest, InformationBoxHasOneOkButton)
{
    r10test::SeenMessage seen;
    auto watch = r10test::answerMessageBox(seen);
    forms::showInformation(nullptr, QStringLiteral("Relatório gerado"));
    EXPECT_TRUE(seen.seen);
    EXPECT_EQ(seen.text, QStringLiteral("Relatório gerado"));
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.title, forms::informationTitle());
    EXPECT_EQ(seen.buttonCount, 1);
}

} // namespace
