/*
 * Fixes the behaviour of a name and value list used for settings: names match whatever their case,
 * values are stored untouched, and entries keep the order in which they were first set.
 */
#include "db/parameterlist.h"

#include <gtest/gtest.h>

using db::ParameterList;

TEST(ParameterList, NamesIgnoreCaseValuesKeepTheirsAndOrderHolds)
{
    ParameterList list;
    list.setValue(QStringLiteral("Database"), QStringLiteral("/data/Plant.db"));
    list.setValue(QStringLiteral("User_Name"), QStringLiteral("Ana"));
    list.setValue(QStringLiteral("DEFAULT COMPANY"), QStringLiteral(" 12 "));

    EXPECT_EQ(list.value(QStringLiteral("database")), QStringLiteral("/data/Plant.db"));
    EXPECT_EQ(list.value(QStringLiteral("default company")), QStringLiteral(" 12 "));
    EXPECT_TRUE(list.contains(QStringLiteral("USER_NAME")));
    // An absent name reads as an empty string instead of failing, so contains() is what tells a
    // missing entry from an empty one.
    EXPECT_EQ(list.value(QStringLiteral("Password")), QString());
    EXPECT_FALSE(list.contains(QStringLiteral("Password")));

    // Replacing keeps the entry's place and its first spelling.
    list.setValue(QStringLiteral("USER_NAME"), QStringLiteral("Bia"));
    EXPECT_EQ(list.toStringList(),
              (QStringList{QStringLiteral("Database=/data/Plant.db"), QStringLiteral("User_Name=Bia"),
                           QStringLiteral("DEFAULT COMPANY= 12 ")}));

    list.remove(QStringLiteral("user_name"));
    EXPECT_EQ(list.count(), 2);
    EXPECT_FALSE(list.contains(QStringLiteral("User_Name")));
    // Removing a name that is not there changes nothing and raises no error.
    list.remove(QStringLiteral("absent"));
    EXPECT_EQ(list.count(), 2);

    ParameterList copy = list;
    EXPECT_EQ(copy, list);
    copy.clear();
    EXPECT_EQ(copy.count(), 0);
}
