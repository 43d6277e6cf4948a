#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

// Every test binary runs on the offscreen platform with a real QApplication.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariable("R10_TEST_BACKEND") == QLatin1String("server")
        && qEnvironmentVariableIsEmpty("R10_PG_CONNINFO")) {
        std::fputs("No PostgreSQL test server (R10_PG_CONNINFO): start one with scripts/pgserver.sh\n", stderr);
        return 77; // skipped
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
