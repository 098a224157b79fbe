// The one address checker serves callers with different rules: the strict ones of the credits
// gateway and the laxer ones that feedback base URLs have always been held to.
#include "QuilKit/Foundation/QuilWebAddress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

using namespace quil;

TEST(WebAddress, StrictAndLaxRulesDifferOnlyWhereTheySay) {
    const webAddress::Rules strict;
    const webAddress::Rules lax{.requireSecure = true,
                                .allowQueryAndFragment = false,
                                .anyLoopbackAddress = true,
                                .strictSyntax = false};
    struct Row {
        const char* url;
        bool strictAccepts, laxAccepts;
    } rows[] = {
        {"https://nivaro.app/base", true, true},
        {"http://127.0.0.1:8080", true, true},
        {"http://LOCALHOST", true, true},
        {"http://[::1]:9", true, true},
        {"http://127.0.0.2", false, true},
        {"http://127.255.255.255/x", false, true},
        {"http://127.0.0.256", false, false},
        {"http://127.0.0", false, false},
        {"http://127.0.0.1.evil.example", false, false},
        {"http://remote.example", false, false},
        {"https://.example", false, true},
        {"https://-a.example", false, true},
        {"https://a.example/%zz", false, true},
        {"https://a.example/%41%2F", true, true},
        {"https://caf\xC3\xA9.example", false, false},
        {"https://a.example/?x=1", false, false},
        {"https://a.example/#top", false, false},
        {"https://user:secret@a.example", false, false},
        {"https://a.example:0", false, false},
        {"https://a.example:65536", false, false},
        {"ftp://a.example", false, false},
        {"", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(!webAddress::problem(row.url, strict).has_value(), row.strictAccepts);
        EXPECT_EQ(!webAddress::problem(row.url, lax).has_value(), row.laxAccepts);
    }
}

// The reason is what the log says; the lax rules name a query or fragment first.
TEST(WebAddress, ReasonsFollowEachRuleSetsOrder) {
    const webAddress::Rules lax{.anyLoopbackAddress = true, .strictSyntax = false};
    struct Row {
        const char* url;
        const char* strictReason;
        const char* laxReason;
    } rows[] = {
        {"https://user@a.example/?q=1", "it carries user information", "it has a query or a fragment"},
        {"https://a.example:99999/#top", "its port is malformed", "it has a query or a fragment"},
        {"https://a.example/?a<b", "its query or fragment is malformed", "it has a query or a fragment"},
        {"https://a.example/?q=1", "it has a query or a fragment", "it has a query or a fragment"},
        {"http://remote.example", "plain http is allowed only for a loopback host",
         "plain http is allowed only for a loopback host"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(webAddress::problem(row.url), std::optional<std::string_view>(row.strictReason));
        EXPECT_EQ(webAddress::problem(row.url, lax), std::optional<std::string_view>(row.laxReason));
    }
}
