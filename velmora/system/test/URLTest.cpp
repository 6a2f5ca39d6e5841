// SPDX-License-Identifier: BSD-2-Clause

#include "velmora/system/URL.h"

#include <gtest/gtest.h>

#include <string>

using namespace Velmora;

namespace
{

std::string decoded(const std::string& in_strEncoded)
{
    std::string strDecoded = "what was there";
    URL::decode(in_strEncoded, strDecoded);
    return strDecoded;
}

} // namespace

TEST(URL, DecodesAPlusToABlank) { EXPECT_EQ("a b", decoded("a+b")); }

TEST(URL, DecodesAPercentWithTwoDigitsToAByte)
{
    EXPECT_EQ("aA", decoded("a%41"));
    EXPECT_EQ("/\xFF/", decoded("%2f%Ff%2F"));
    EXPECT_EQ(std::string("a\0b", 3), decoded("a%00b"));
}

TEST(URL, KeepsAPercentWithLessThanTwoDigits)
{
    EXPECT_EQ("a%2", decoded("a%2"));
    EXPECT_EQ("a%", decoded("a%"));
    EXPECT_EQ("%g1", decoded("%g1"));
    EXPECT_EQ("%1g", decoded("%1g"));
    EXPECT_EQ("% 1", decoded("%+1"));
    EXPECT_EQ("%-1", decoded("%-1"));
    EXPECT_EQ("%0x", decoded("%0x"));
}

TEST(URL, GoesOnRightBehindAPercentThatItKeeps)
{
    EXPECT_EQ("%A", decoded("%%41"));
    EXPECT_EQ("%2A", decoded("%2%41"));
}

TEST(URL, DoesNotDecodeWhatItDecoded) { EXPECT_EQ("%41+", decoded("%2541%2B")); }

TEST(URL, CopiesAllElse)
{
    EXPECT_EQ("a/b?c=d&e#f", decoded("a/b?c=d&e#f"));
    EXPECT_EQ("", decoded(""));
}

TEST(URL, DecodesAStringInPlace)
{
    std::string strText = "a%41+";
    URL::decode(strText, strText);
    EXPECT_EQ("aA ", strText);
}

TEST(URL, MasksThePasswordInFrontOfTheHost)
{
    EXPECT_EQ("postgresql://gw:***@db.example/gateways?sets=a",
              URL::withoutSecrets("postgresql://gw:hunter2@db.example/gateways?sets=a"));
    EXPECT_EQ("postgresql://:***@db/x", URL::withoutSecrets("postgresql://:hunter2@db/x"));
}

TEST(URL, MasksAPasswordWithAnyCharacterInIt)
{
    EXPECT_EQ("db://gw:***@host/x", URL::withoutSecrets("db://gw:a@b/c:d?e#f g@host/x"));
    EXPECT_EQ("db://gw:***@host/x", URL::withoutSecrets("db://gw:a://b:c@host/x"));
}

TEST(URL, MasksAPasswordBehindAnotherUrl)
{
    EXPECT_EQ("http://a/b and db://gw:***@host/x",
              URL::withoutSecrets("http://a/b and db://gw:hunter2@host/x"));
}

TEST(URL, MasksTheRestOfAQueryFromAPasswordOn)
{
    EXPECT_EQ("db://host/x?sets=a&password=***",
              URL::withoutSecrets("db://host/x?sets=a&password=hun&ter2"));
    EXPECT_EQ("db://host/x?PassWord=***", URL::withoutSecrets("db://host/x?PassWord=hunter2"));
    EXPECT_EQ("db://host/x?sslpassword=***",
              URL::withoutSecrets("db://host/x?sslpassword=hunter2"));
    EXPECT_EQ("db://host/x?pwd=***", URL::withoutSecrets("db://host/x?pwd=a"));
    EXPECT_EQ("db://host/x?secret=***", URL::withoutSecrets("db://host/x?secret=a"));
    EXPECT_EQ("db://host/x?auth_token=***", URL::withoutSecrets("db://host/x?auth_token=a"));
}

TEST(URL, MasksBehindAnEncodedNameInAQuery)
{
    EXPECT_EQ("db://host/x?p%61ssword=***", URL::withoutSecrets("db://host/x?p%61ssword=hunter2"));
}

TEST(URL, MasksVariablesAndOptionsWithSecrets)
{
    EXPECT_EQ("PGPASSWORD=***", URL::withoutSecrets("PGPASSWORD=hunter2"));
    EXPECT_EQ("--putenv=PGPASSWORD=***", URL::withoutSecrets("--putenv=PGPASSWORD=hunter2"));
    EXPECT_EQ("unrecognised option '--source=db://gw:***@host/x'",
              URL::withoutSecrets("unrecognised option '--source=db://gw:hunter2@host/x'"));
}

TEST(URL, KeepsATextWithoutSecrets)
{
    for (const char* const szText :
         {"", "etc/gateway.cfg", "db://host/x?sets=a,b&hostnames=gw1", "db://gw@host/x",
          "db://host:5432/x", "db://host/x?passfile=/etc/pgpass", "PGPASSFILE=/etc/pgpass",
          "db://host/x?password=", "user:word@host", "file%d=x", "://", "=", "db://"})
        EXPECT_EQ(szText, URL::withoutSecrets(szText));
}
